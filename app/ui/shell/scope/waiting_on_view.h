#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppState;
class LibraryFilter;
class ServerSource;

// What the waiting panel says of the sources it waits on: "Can't reach A, B and C", or "Signed
// out of …" when every one of them was signed out, and their addresses without sign-in data.
struct WaitingText {
    QString title;
    QString addresses; // joined by "  ·  "; empty when none has an address
    bool signedOut = false;
};
WaitingText waitingText(const QList<ServerSource*>& waiting);

// The servers the library waits on, watched (`WaitingOn` in QML): empty while all libraries are
// on, and otherwise the unreachable servers that the selection consists of. The panel's buttons
// act through it; "Sign in" asks the shell with `signInRequested` to open the sign-in of the
// first waiting source.
class WaitingOnView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WaitingOn)
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString addresses READ addresses NOTIFY changed)
    Q_PROPERTY(bool signedOut READ signedOut NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    // The tip of "Sign in" while nobody answers `signInRequested`.
    Q_PROPERTY(QString signInMissing READ signInMissing CONSTANT)

public:
    explicit WaitingOnView(QObject* parent = nullptr) : QObject(parent) {}

    QObject* appState() const;
    void setAppState(QObject* state);
    QObject* filter() const;
    void setFilter(QObject* filter);

    bool waiting() const { return !waiting_.isEmpty(); }
    QStringList names() const;
    QString title() const { return text_.title; }
    QString addresses() const { return text_.addresses; }
    bool signedOut() const { return text_.signedOut; }
    bool retrying() const;
    static QString signInMissing();
    const QList<ServerSource*>& sources() const { return waiting_; }

    // Retries every waiting source, one after another without waiting for each.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void showAll();
    Q_INVOKABLE void signIn();

Q_SIGNALS:
    void changed();
    // The tag of the source whose sign-in is to be made again.
    void signInRequested(const QString& tag);

private:
    void follow();
    void rebuild();

    QPointer<AppState> state_;
    QPointer<LibraryFilter> filter_;
    QList<QMetaObject::Connection> watches_;
    QList<ServerSource*> waiting_;
    WaitingText text_;
};

} // namespace app

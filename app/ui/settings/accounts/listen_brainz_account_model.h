#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace platform {
class UrlOpener;
}

namespace app {

class ListenBrainzScrobbler;

// The ListenBrainz account panel's state: the token form, or the connected account. Which one
// is decided anew from the scrobbler on each of its changes; the form's field, busy flag and
// problem last only while the form is shown. UI thread only.
class ListenBrainzAccountModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString formDesc READ formDesc NOTIFY changed)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(QString userText READ userText NOTIFY changed)
    Q_PROPERTY(int controlWidth READ controlWidth NOTIFY changed)

public:
    explicit ListenBrainzAccountModel(QObject* parent = nullptr);
    ~ListenBrainzAccountModel() override;

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    void setScrobbler(ListenBrainzScrobbler* scrobbler);
    // Where the site link opens; the system's browser unless set.
    void setOpener(platform::UrlOpener* opener) { opener_ = opener; }

    // Holds a token the service has not refused: the connected row, else the form.
    bool connected() const;
    QString formDesc() const;
    QString token() const { return token_; }
    void setToken(const QString& token);
    bool busy() const { return busy_; }
    QString problem() const { return problem_; }
    QString userText() const;
    int controlWidth() const;

    // Checks the trimmed token with the service; an empty one only sets the problem.
    Q_INVOKABLE void connect();
    Q_INVOKABLE void disconnect();
    Q_INVOKABLE void openSettingsPage();

Q_SIGNALS:
    void changed();

private:
    void follow();
    void dropForm();

    QPointer<QObject> stores_;
    QPointer<ListenBrainzScrobbler> scrobbler_;
    platform::UrlOpener* opener_ = nullptr;
    bool shownConnected_ = false;
    quint64 formNumber_ = 0; // raised whenever the form shown is replaced
    QString token_;
    bool busy_ = false;
    QString problem_;
};

} // namespace app

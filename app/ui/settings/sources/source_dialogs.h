#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace app {

// The dialogs of the settings that the cards open. They come with the settings; until the
// composition root sets one, the card's button or link that needs it is shown without an action,
// its tip saying why.
struct SourceDialogs {
    static inline std::function<void(QStringList kinds)> showAddServerDialog;
    static inline std::function<void()> showAddShareDialog;

    static QString serverDialogMissing();
    static QString shareDialogMissing();
};

// Where a dialog asked for outside QML is opened (the singleton `SourceDialogRequests`): the
// screen that shows the sign-in listens and opens the dialog over itself.
class SourceDialogRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SourceDialogRequests* create(QQmlEngine*, QJSEngine*);
    static SourceDialogRequests& instance();

    void askForShare() { Q_EMIT shareAsked(); }
    void askForServer(const QStringList& kinds) { Q_EMIT serverAsked(kinds); }
    // A KS Server pairing link from outside: the add-server dialog opens at KS Server with the
    // link in its address field. Nothing is sent before the user presses Next.
    void askForPairing(const QString& link) { Q_EMIT pairingAsked(link); }

Q_SIGNALS:
    void shareAsked();
    // Only these kinds; none offers every kind.
    void serverAsked(const QStringList& kinds);
    void pairingAsked(const QString& link);

private:
    SourceDialogRequests() = default;
};

} // namespace app

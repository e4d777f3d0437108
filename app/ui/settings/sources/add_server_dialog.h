#pragma once

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppState;
class DnsSdBrowser;
class JellyfinQuickConnect;
class KsAddFlow;
class ServerSource;

// One kind of server the dialog offers.
struct ServerKind {
    QString kind;
    QString name;
    QString desc;
    QString hint; // of the address field
};

// The add-server dialog's state: the kinds offered and the one picked, the form, the error line,
// the busy flag and Jellyfin's Quick Connect. The dialog never connects a server itself: Connect
// and an approved code leave an action that the opener runs once the dialog has gone, so that the
// app state reports the connection and its failure. Only Quick Connect talks to the server while
// the dialog is open. UI thread only.
class AddServerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    // The tag of the saved server whose connection is edited; empty to add one.
    Q_PROPERTY(QString editing READ editing WRITE setEditing NOTIFY changed)
    // Only these kinds; empty offers every kind.
    Q_PROPERTY(QStringList kinds READ kinds WRITE setKinds NOTIFY changed)
    // Opened from a KS Server row to make its owner account, with the code this device holds.
    Q_PROPERTY(bool ownerSetup READ ownerSetup WRITE setOwnerSetup NOTIFY changed)
    // A KS Server pairing link, put into the address field.
    Q_PROPERTY(QString pairLink READ pairLink WRITE setPairLink NOTIFY changed)
    // The KS Server steps while "ksserver" is picked, else null.
    Q_PROPERTY(QObject* ks READ ks NOTIFY changed)
    // Plex is offered only while the opener can start its sign-in.
    Q_PROPERTY(bool plexOffered READ plexOffered WRITE setPlexOffered NOTIFY changed)
    Q_PROPERTY(QVariantList offered READ offered NOTIFY changed) // { kind, name, desc, hint }
    Q_PROPERTY(QString picked READ picked NOTIFY changed)
    Q_PROPERTY(bool canUnpick READ canUnpick NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // A Quick Connect waits for its code to be entered elsewhere.
    Q_PROPERTY(bool quickPending READ quickPending NOTIFY changed)
    Q_PROPERTY(QString quickCode READ quickCode NOTIFY changed)

public:
    static constexpr qint64 pollMs = 2'000;
    // How long a code is waited for at most, and how long without any answer from the server.
    static constexpr qint64 quickCapMs = 10 * 60'000;
    static constexpr qint64 quickSilenceMs = 60'000;

    explicit AddServerModel(QObject* parent = nullptr);
    ~AddServerModel() override;

    static const QList<ServerKind>& table();
    // "ABC DEF" for a code of six characters; any other code as it stands.
    static QString spacedCode(const QString& code);
    static void setClock(ks::Clock& clock);
    // How KS Servers on the network are browsed for; the network's own when none.
    static void setKsBrowser(std::function<std::unique_ptr<DnsSdBrowser>()> make);

    QObject* appState() const;
    void setAppState(QObject* state);
    QString editing() const { return editing_; }
    void setEditing(const QString& tag);
    QStringList kinds() const { return kinds_; }
    void setKinds(const QStringList& kinds);
    bool plexOffered() const { return plexOffered_; }
    bool ownerSetup() const { return ownerSetup_; }
    void setOwnerSetup(bool ownerSetup);
    QString pairLink() const { return pairLink_; }
    void setPairLink(const QString& link);
    QObject* ks() const;
    KsAddFlow* ksFlow() const { return ks_.get(); }
    void setPlexOffered(bool offered);

    QVariantList offered() const;
    QString picked() const { return picked_; }
    bool canUnpick() const;
    QString title() const;
    QString url() const { return url_; }
    void setUrl(const QString& url);
    QString user() const { return user_; }
    void setUser(const QString& user);
    QString error() const { return error_; }
    QString note() const;
    bool busy() const { return busy_; }
    bool quickPending() const { return quick_ != nullptr; }
    QString quickCode() const;

    // Picks a kind: Plex asks for its sign-in and closes; any other kind shows its form.
    Q_INVOKABLE void pick(const QString& kind);
    Q_INVOKABLE void unpick();
    // Connect with the typed password: leaves the connect action and asks to close.
    Q_INVOKABLE void connectServer(const QString& password);
    Q_INVOKABLE void startQuick();
    // Leaves the Quick Connect view for the form, with a sentence or none.
    Q_INVOKABLE void back(const QString& message = {});
    // The dialog went, by any way: the poll stops and a Quick Connect not handed over is closed.
    Q_INVOKABLE void closed();
    // Runs the action the dialog closed with, once; nothing when it closed without one.
    Q_INVOKABLE void runAction();
    bool hasAction() const { return bool(action_); }
    // A poll of the code waits for the server's answer.
    bool polling() const { return polling_ != nullptr; }

    // One tick of the poll, for tests that drive it themselves.
    QCoro::Task<void> ask(std::shared_ptr<JellyfinQuickConnect> quick);
    QCoro::Task<void> starting();

Q_SIGNALS:
    void changed();
    // The dialog is to close now (with an action, or for Plex).
    void closeAsked();

private:
    ServerSource* edited() const;
    void pickFirst();
    // Makes the KS Server steps afresh for the options now set, while "ksserver" is picked.
    void renewKs();
    void stopPoll();
    void release();
    void tick();

    QPointer<AppState> state_;
    QString editing_;
    QStringList kinds_;
    bool plexOffered_ = false;
    bool ownerSetup_ = false;
    QString pairLink_;
    std::unique_ptr<KsAddFlow> ks_;
    QString picked_;
    QString url_;
    QString user_;
    QString error_;
    bool busy_ = false;
    bool open_ = true;
    std::shared_ptr<JellyfinQuickConnect> quick_;
    std::shared_ptr<JellyfinQuickConnect> polling_; // the Quick Connect whose poll runs
    std::shared_ptr<JellyfinQuickConnect> handed_; // given to the app state with the action
    std::unique_ptr<ks::ClockTimer> poll_;
    qint64 quickSinceMs_ = 0;
    qint64 lastAnswerMs_ = 0;
    std::function<QCoro::Task<void>()> action_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app

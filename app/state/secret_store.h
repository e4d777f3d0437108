#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
class Clock;
}

namespace platform {
class SecretStore;
}

namespace app {

// Every key the program keeps in the secret store. Per-server and per-share keys are made by
// `serverKey` and `shareKey`.
namespace secret_keys {
inline const QString plexToken = QStringLiteral("plex.token");
inline const QString plexAccount = QStringLiteral("plex.account");
inline const QString plexClientId = QStringLiteral("plex.clientId");
inline const QString jellyfinDeviceId = QStringLiteral("jellyfin.deviceId");
inline const QString remoteToken = QStringLiteral("remote.token");
inline const QString lastFmApiKey = QStringLiteral("lastfm.apiKey");
inline const QString lastFmSecret = QStringLiteral("lastfm.secret");
inline const QString lastFmSession = QStringLiteral("lastfm.session");
inline const QString listenBrainzToken = QStringLiteral("listenbrainz.token");
// A server's record, a JSON object of texts, under its tag ("s", "s2", ...).
inline QString serverKey(const QString& tag) { return QStringLiteral("server.") + tag; }
// A network share's {"user", "password"}, under its root in lower case.
inline QString shareKey(const QString& shareRoot) { return QStringLiteral("share.") + shareRoot.toLower(); }
// Keys of the earlier single-server form: read once by the settings migration, then deleted.
inline const QStringList earlierForm = {
    QStringLiteral("plex.lastServer"), QStringLiteral("subsonic.url"),    QStringLiteral("subsonic.user"),
    QStringLiteral("subsonic.pass"),   QStringLiteral("jellyfin.url"),    QStringLiteral("jellyfin.user"),
    QStringLiteral("jellyfin.userId"), QStringLiteral("jellyfin.token")};
} // namespace secret_keys

// The one store of every secret of the program (server tokens and passwords, share sign-ins,
// the Plex identity, the scrobblers' keys, the remote-control token), over the platform's
// protected store. Its operations run one at a time in the order they were asked for, so two
// features that save at the same moment never undo each other's change, and a read asked for
// after a write sees it. Failures of the storage reach the caller unchanged
// (platform::SecretStoreError), and the first of them is also told once as a notice. UI thread
// only.
class SecretStore : public QObject {
    Q_OBJECT

public:
    explicit SecretStore(std::unique_ptr<platform::SecretStore> storage, QObject* parent = nullptr);
    ~SecretStore() override;

    // The store of this desktop session, with its file of last resort in the support folder.
    static std::unique_ptr<SecretStore> forDesktop(const QString& supportFolder);

    QCoro::Task<std::optional<QString>> read(QString key);
    // As `read` and `set`, for a step of the start that must not wait on a store that does not
    // answer: past `limitMs` on the clock they fail with a SecretStoreError (the operation still
    // runs in its turn, its outcome unused).
    QCoro::Task<std::optional<QString>> readWithin(QString key, qint64 limitMs, ks::Clock& clock);
    QCoro::Task<void> setWithin(QString key, std::optional<QString> value, qint64 limitMs, ks::Clock& clock);
    // How long a step of the start waits for the store.
    static constexpr qint64 startLimitMs = 5'000;
    // Stores the text under the key, or removes the key when there is none.
    QCoro::Task<void> set(QString key, std::optional<QString> value);
    QCoro::Task<void> remove(QString key) { return set(std::move(key), std::nullopt); }

    // Where the store's notices go (no secret is in them). Notices said before a sink is given
    // are kept and handed to it when it comes.
    void setNoticeSink(std::function<void(const QString&)> sink);
    // The notice of a store that failed, with the failure's sentence.
    static QString failureNotice(const QString& failure);

private:
    class Turn;
    QCoro::Task<void> waitForTurn(quint64 ticket);
    void endTurn();
    void tell(const QString& notice);
    void failed(const QString& failure);
    QCoro::Task<std::optional<QString>> within(QCoro::Task<std::optional<QString>> operation, qint64 limitMs, ks::Clock& clock);

    std::unique_ptr<platform::SecretStore> storage_;
    quint64 nextTicket_ = 0;
    quint64 serving_ = 0;
    std::function<void(const QString&)> sink_;
    QStringList heldNotices_;
    bool failureTold_ = false;

Q_SIGNALS:
    void turnEnded();
};

} // namespace app

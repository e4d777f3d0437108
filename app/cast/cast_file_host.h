#pragma once

#include "app/cast/cast_converter.h"
#include "app/cast/cast_file_host_port.h"
#include "app/state/insertion_map.h"
#include "ks_core/cast/cast_ability.h"

#include <QFuture>
#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QThread;

namespace ks {
class Clock;
class OneShot;
}

namespace app {

class CastFilesWorker;

// The small HTTP server that publishes a cast session's tracks and pictures to its speaker, each
// under an unguessable token, answered only to the speaker's own address. Tracks the speaker
// cannot take unchanged are converted to WAV into the folder; media servers' files are relayed,
// so that the speaker only ever talks to this computer. The server runs on a worker of its own;
// this side runs on the UI thread.
class CastFileHost final : public CastFileHostPort {
public:
    // The width of the size a speaker gets of a cover left in its audio file.
    static constexpr int castCoverWidth = 600;

    ~CastFileHost() override;

    // Finds the local address that faces the speaker and starts the server there. Fails with the
    // last connection error when no local address reaches `host`:`port` within 4 s.
    static QCoro::Task<std::unique_ptr<CastFileHost>> open(ks::CastAbility ability,
                                                           std::shared_ptr<CastConverter> converter, QString folder,
                                                           QString host, int port, ks::Clock& clock);

    // The local IPv4 address through which `host`:`port` is reached.
    static QCoro::Task<QHostAddress> addressFacing(QString host, int port, ks::Clock& clock);
    // The folder of converted files of every host: private to this user. Left-overs of processes
    // that no longer run (a crash) are removed by `sweep`.
    static QString defaultFolder();
    static void sweep(const QString& folder);

    QUrl baseUrl() const { return base_; }

    QCoro::Task<CastLoad> prepare(ks::CastItem item) override;
    QCoro::Task<bool> reached(qint64 timeoutMs) override;
    void keepOnly(const QList<CastLoad>& loads) override;
    QCoro::Task<void> close() override;

    // Tokens published and not yet withdrawn, oldest first.
    QStringList servedTokens() const;

private:
    struct Pending;

    CastFileHost(ks::CastAbility ability, std::shared_ptr<CastConverter> converter, QString folder, ks::Clock& clock);

    QCoro::Task<std::optional<QByteArray>> readRemote(QUrl url, qint64 offset, qint64 count);
    std::optional<QUrl> artUrl(const std::optional<QUrl>& art);
    QUrl add(const QString& pathOrUrl, const std::optional<QString>& contentType, const QString& name);
    std::shared_ptr<Pending> convert(const QUrl& uri, int rate);
    void tellWorker(std::function<void(CastFilesWorker&)> message);

    ks::CastAbility ability_;
    std::shared_ptr<CastConverter> converter_;
    QString folder_;
    ks::Clock& clock_;
    QUrl base_;
    std::unique_ptr<QNetworkAccessManager> client_;
    InsertionMap<QString, std::shared_ptr<Pending>> conversions_;
    InsertionMap<QString, QString> served_;
    std::shared_ptr<ks::OneShot> reached_;
    CastFilesWorker* worker_ = nullptr;
    QThread* thread_ = nullptr;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // false once the host is gone
};

// A token: 16 secure random bytes as 32 lower-case hexadecimal digits.
QString newCastToken();

} // namespace app

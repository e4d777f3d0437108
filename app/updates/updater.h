#pragma once

#include "app/updates/changelog.h"
#include "app/updates/feed_release.h"
#include "app/updates/update_target.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace ks {
class Clock;
class ClockTimer;
} // namespace ks

namespace app {

class AppSettings;

enum class UpdateState {
    idle,        // an installed copy that has not checked yet
    dev,         // not an installed copy: it never checks
    checking,
    none,        // the feed offers nothing newer
    available,   // a newer version waits for the user
    downloading,
    downloaded,  // a verified installer is ready
    error,       // the last check or download failed
};
QString toString(UpdateState state); // "UpdateState.idle"

// Keeps an installed copy current. It reads the update service's feed (the newest installer's
// version, file name, size and SHA-512), downloads a newer installer into a folder private to the
// user, and keeps it only when its SHA-512 equals the feed's and its detached Ed25519 signature
// ("<file>.sig", over that digest) holds for the public key built into the program. The installer
// is handed to the platform's installer command when the program quits (after a restart that asks
// for a relaunch, or a plain quit); the file is hashed and its signature checked again right
// before, and a file that changed is never handed over. A copy that was not installed by its
// package, or a build without an installer command or a key, is `dev` and never asks the service.
// An observable store: `changed` whenever the state, `version`, `percent` or `error` is set.
// UI thread only.
class Updater : public QObject {
    Q_OBJECT

public:
    // The schedule.
    static constexpr qint64 firstCheckMs = 5'000;
    static constexpr qint64 hourlyMs = 3'600'000;
    static constexpr qint64 tickMs = 60'000;
    static constexpr qint64 sleptMs = 300'000;      // a longer gap between ticks: the computer slept
    static constexpr qint64 focusCheckMs = 1'800'000; // focus re-checks when the last check is older
    // How long each request may take.
    static constexpr qint64 probeLimitMs = 6'000;
    static constexpr qint64 feedLimitMs = 15'000;
    static constexpr qint64 headLimitMs = 30'000;
    static constexpr qint64 pieceLimitMs = 60'000;
    static constexpr qint64 changelogLimitMs = 6'000;
    // The most of each answer that is taken.
    static constexpr qint64 longestFeed = 64 * 1024;
    static constexpr qint64 longestChangelog = 4 << 20;
    static constexpr qint64 longestSignature = 1024;
    static constexpr qint64 longestInstaller = qint64(2) << 30; // when the feed gives no size

    Updater(QString appVersion, AppSettings& settings, UpdaterParts parts, QObject* parent = nullptr);
    ~Updater() override;

    // Starts the schedule: a check 5 s from now, then every hour, and one after the computer slept.
    // Nothing when not updatable.
    void start();
    // One check; nothing while one checks or downloads. A newer release downloads at once when
    // automatic updates are on (not waited for), else it waits for `updateNow`.
    QCoro::Task<void> checkNow();
    // Downloaded: `restartNow`. Available: downloads, then restarts; completes when that is done.
    QCoro::Task<void> updateNow();
    // Downloaded only: quits the program, asking the installer to start it again.
    void restartNow();
    // The quit's last step: hands the verified installer to the installer command, detached,
    // once its digest and signature hold again. Never fails.
    QCoro::Task<void> installOnQuit();
    // The release notes the service has now; none when not updatable or on any failure.
    QCoro::Task<std::optional<QList<ReleaseEntry>>> fetchChangelog();
    // The main window gained the focus: a check when the last one is more than 30 minutes old.
    void onWindowFocus();
    void dispose();

    bool updatable() const { return updatable_; }
    UpdateState state() const { return state_; }
    QString version() const { return version_; }
    int percent() const { return percent_; }
    std::optional<QString> error() const { return error_; }
    QString appVersion() const { return appVersion_; }
    std::optional<FeedRelease> release() const { return release_; }
    std::optional<QString> installerPath() const { return installerPath_; }
    QString downloadFolder() const { return downloadFolder_; }
    // The origin that answered, once one has.
    std::optional<QUrl> origin() const { return origin_; }

    // "<origin>/updates/<major>", the major version being the app's version up to its first ".".
    static QUrl feedUrl(const QString& appVersion, const QUrl& origin);
    static QUrl changelogUrl(const QUrl& origin);
    // Starts a program that outlives this one, waiting only for its start.
    static bool launchDetached(const QString& program, const QStringList& arguments);

Q_SIGNALS:
    void changed();

private:
    void set(UpdateState state, std::optional<QString> error = std::nullopt, std::optional<int> percent = std::nullopt,
             std::optional<QString> version = std::nullopt);
    void recheck();
    void tick();
    void onSettings();
    QCoro::Task<QUrl> findOrigin();
    QCoro::Task<void> download(bool restartAfter);
    QCoro::Task<void> fetchInstaller(FeedRelease release, QUrl folderUrl);
    // The installer of the release already in the download folder, whole, with its digest and
    // signature holding; none otherwise.
    QCoro::Task<std::optional<QString>> verified(FeedRelease release);
    void downloadProgress(qint64 received, qint64 expected);
    QString inFolder(const QString& name) const;
    static QUrl below(const QUrl& folder, const QString& name);

    QString appVersion_;
    AppSettings& settings_;
    UpdateTarget target_;
    QList<QUrl> origins_;
    QByteArray publicKey_;
    QString downloadFolder_;
    ks::Clock& clock_;
    std::function<void()> quit_;
    std::unique_ptr<QNetworkAccessManager> client_;
    bool updatable_ = false;

    UpdateState state_ = UpdateState::idle;
    QString version_;
    int percent_ = 0;
    std::optional<QString> error_;
    std::optional<FeedRelease> release_;
    std::optional<QString> installerPath_;
    std::optional<QUrl> origin_;
    bool restartAfterDownload_ = false;
    bool relaunch_ = false;
    bool lastAuto_ = false;
    std::unique_ptr<ks::ClockTimer> firstTimer_;
    std::unique_ptr<ks::ClockTimer> hourlyTimer_;
    std::unique_ptr<ks::ClockTimer> minuteTimer_;
    qint64 lastTickMs_ = 0;
};

} // namespace app

/*
 * Runs the update cycle as a state machine: timers, window focus and a settings switch lead to
 * `checkNow` or `download`, which report through `set`. A check finds an origin, reads the feed,
 * keeps the release in `release_`, then takes an installer already on disk, starts a download or
 * waits for the user. `restartNow` only notes the relaunch and calls the quit function;
 * `installOnQuit` has to run during the quit to launch anything. `checkNow`, `download` and
 * `installOnQuit` hold a QPointer and test it after awaits, because the updater can be destroyed
 * while they are suspended.
 */
#include "app/updates/updater.h"

#include "app/core/json_answer.h"
#include "app/state/app_settings.h"
#include "app/updates/installer_signature.h"
#include "app/updates/update_failure.h"
#include "app/updates/update_requests.h"
#include "app/updates/version_order.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>

#include <algorithm>

namespace app {
namespace {

// The length of a raw Ed25519 signature; `verified` turns down a ".sig" file of another size
// before opening it.
constexpr qsizetype signatureBytes = 64;

// Serves both a body that does not parse as JSON and JSON that `FeedRelease::parse` turns down, so
// either shows the same text.
UpdateFailure feedUnreadable() {
    return UpdateFailure(UpdateFailure::Kind::format, QStringLiteral("The update server sent a feed this version cannot read"));
}

UpdateFailure downloadMismatch() { return UpdateFailure(UpdateFailure::Kind::format, mismatchWords()); }

// The SHA-512 of a file, worked out on a thread of its own: an installer is large.
QCoro::Task<QByteArray> sha512Apart(QString path) {
    // The path is captured by value, so the thread does not depend on this coroutine's frame.
    std::function<QByteArray()> hashing = [path] { return sha512OfFile(path); };
    QFuture<QByteArray> hashed = ks::runOnNewThread<QByteArray>(std::move(hashing));
    // Awaiting the future, rather than blocking on it, leaves the UI thread's event loop running
    // while the file is hashed.
    co_return co_await hashed;
}

// Writes the bytes through a ".tmp" sibling that then replaces the file.
void writeReplacing(const QString& path, const QByteArray& bytes) {
    // A leftover of an interrupted write has to go first, because NewOnly refuses a file that
    // exists.
    const QString temporary = path + QStringLiteral(".tmp");
    QFile::remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw ks::Error(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
    file.close();
    // QFile::rename does not overwrite, so the old file is removed first. A stop between the two
    // leaves no file under the name, which `verified` treats as nothing ready.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) throw ks::Error(QStringLiteral("The update could not be saved in its folder."));
}

// A regular file of this name: not a link, not a folder.
bool plainFile(const QFileInfo& info) { return info.exists() && !info.isSymLink() && info.isFile(); }

} // namespace

// The enum's value is the index into the names, so both lists must keep the same order and length:
// `downloading` is 5 and gives "UpdateState.downloading".
QString toString(UpdateState state) {
    static const char* const names[] = {"idle", "dev", "checking", "none", "available", "downloading", "downloaded", "error"};
    return QStringLiteral("UpdateState.") + QLatin1String(names[int(state)]);
}

Updater::Updater(QString appVersion, AppSettings& settings, UpdaterParts parts, QObject* parent)
    : QObject(parent), appVersion_(std::move(appVersion)), settings_(settings), target_(std::move(parts.target)),
      origins_(std::move(parts.origins)), publicKey_(std::move(parts.publicKey)),
      downloadFolder_(std::move(parts.downloadFolder)), clock_(parts.clock ? *parts.clock : ks::Clock::system()),
      quit_(std::move(parts.quit)), client_(std::make_unique<QNetworkAccessManager>()) {
    // Only an installed copy that can verify what it downloads and hand it to an installer updates.
    updatable_ = target_.installed && bool(target_.installerCommand) && publicKey_.size() == 32 && !origins_.isEmpty();
    // `updatable_` is not written again after the constructor, so a `dev` updater stays one;
    // `start`, `checkNow`, `onWindowFocus` and `fetchChangelog` return early on it.
    state_ = updatable_ ? UpdateState::idle : UpdateState::dev;
    // The starting value lets `onSettings` tell a switch from off to on apart from other changes.
    lastAuto_ = settings_.autoUpdate();
    connect(&settings_, &AppSettings::changed, this, &Updater::onSettings);
}

Updater::~Updater() { dispose(); }

// Ends the schedule and the link to the settings, but not a request under way, which still sets
// its state while the updater lives. A second call finds the timers null and nothing connected;
// the destructor relies on that.
void Updater::dispose() {
    firstTimer_.reset();
    hourlyTimer_.reset();
    minuteTimer_.reset();
    disconnect(&settings_, nullptr, this, nullptr);
}

// Joins with exactly one "/" however many the folder ends in. The name is percent-encoded, so a
// "/" inside it becomes "%2F" and adds no path level.
QUrl Updater::below(const QUrl& folder, const QString& name) {
    QString text = folder.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return QUrl(text + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name)), QUrl::StrictMode);
}

// For version "3.10.2" the last part is "3"; a version without a "." is used whole.
QUrl Updater::feedUrl(const QString& appVersion, const QUrl& origin) {
    return below(below(origin, QStringLiteral("updates")), appVersion.section(QLatin1Char('.'), 0, 0));
}

QUrl Updater::changelogUrl(const QUrl& origin) { return below(origin, QStringLiteral("changelog")); }

bool Updater::launchDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

QString Updater::inFolder(const QString& name) const { return QDir(downloadFolder_).filePath(name); }

// `changed` is emitted last, so a listener reads fields that belong together. A call without an
// error clears the old one, and a call without a version keeps the old one. The percent falls to 0
// outside `downloading`; within it, a missing percent keeps the last value.
void Updater::set(UpdateState state, std::optional<QString> error, std::optional<int> percent,
                  std::optional<QString> version) {
    state_ = state;
    if (version) version_ = *version;
    percent_ = percent ? *percent : (state == UpdateState::downloading ? percent_ : 0);
    error_ = std::move(error);
    Q_EMIT changed();
}

// ---- The schedule ----

void Updater::start() {
    // `firstTimer_` doubles as the mark that the schedule is running, so a second call arms
    // nothing.
    if (!updatable_ || firstTimer_) return;
    firstTimer_ = clock_.makeTimer();
    firstTimer_->onTimeout = [this] { recheck(); };
    firstTimer_->start(firstCheckMs);
    hourlyTimer_ = clock_.makeTimer();
    hourlyTimer_->setRepeating(true);
    hourlyTimer_->onTimeout = [this] { recheck(); };
    hourlyTimer_->start(hourlyMs);
    minuteTimer_ = clock_.makeTimer();
    minuteTimer_->setRepeating(true);
    minuteTimer_->onTimeout = [this] { tick(); };
    // Set before the first tick; measured from the initial 0, that tick would look like the end of
    // a long sleep.
    lastTickMs_ = clock_.nowMs();
    minuteTimer_->start(tickMs);
}

void Updater::tick() {
    // Timers stand still while the computer sleeps, the wall clock does not.
    const qint64 now = clock_.nowMs();
    // Ticks normally lie about 60,000 ms apart, well under the 300,000 limit. After ten minutes of
    // sleep the gap is at least 600,000 and a check follows. A clock set back gives a negative
    // gap, which does not count.
    const bool slept = now - lastTickMs_ > sleptMs;
    lastTickMs_ = now;
    if (slept) recheck();
}

void Updater::onWindowFocus() {
    if (!updatable_) return;
    const std::optional<QDateTime> checked = settings_.updateCheckedAt();
    // With no recorded check one is due at once.
    if (!checked || clock_.nowMs() - checked->toMSecsSinceEpoch() > focusCheckMs) recheck();
}

void Updater::recheck() {
    // `checkNow` itself would run from `downloaded`, but the automatic checks stop here so that a
    // ready installer stays ready. From `none`, `available` and `error` they go on.
    if (state_ == UpdateState::checking || state_ == UpdateState::downloading || state_ == UpdateState::downloaded) return;
    ks::runDetached(checkNow(), QStringLiteral("update check failed: "));
}

// Reacts only to the change from off to on, and only when a release is waiting; that release then
// downloads without a restart. Switching off does not stop a download under way.
void Updater::onSettings() {
    const bool on = settings_.autoUpdate();
    const bool switchedOn = on && !lastAuto_;
    lastAuto_ = on;
    if (switchedOn && state_ == UpdateState::available) ks::runDetached(download(false), QStringLiteral("update download failed: "));
}

// ---- Checking ----

QCoro::Task<QUrl> Updater::findOrigin() {
    // An origin that answered is kept for the life of the updater. The fallback at the end is not
    // stored, so the next call probes again.
    if (origin_) {
        // A copy: co_return moves from what it is given, and the origin is kept.
        const QUrl known = *origin_;
        co_return known;
    }
    const QPointer<Updater> self(this);
    // The loop runs over a copy, because the updater and its own list may be gone when a probe
    // resumes.
    const QList<QUrl> origins = origins_;
    for (const QUrl& origin : origins) {
        // The probe asks for the version's folder, not the feed file. A status other than 200
        // moves on to the next origin just as silence does; two silent origins cost about 12 s at
        // 6 s each.
        QCoro::Task<std::optional<int>> probing = statusWithin(*client_, feedUrl(appVersion_, origin), probeLimitMs, clock_);
        const std::optional<int> status = co_await std::move(probing);
        if (!self) throw ks::Error(QStringLiteral("The updater was closed."));
        if (status == 200) {
            origin_ = origin;
            co_return origin;
        }
    }
    // Neither answered: the last is used, and the request itself tells what fails.
    co_return origins.last();
}

QCoro::Task<void> Updater::checkNow() {
    if (!updatable_ || state_ == UpdateState::checking || state_ == UpdateState::downloading) co_return;
    set(UpdateState::checking);
    const QPointer<Updater> self(this);
    try {
        QCoro::Task<QUrl> finding = findOrigin();
        const QUrl origin = co_await std::move(finding);
        if (!self) co_return;
        QCoro::Task<UpdateAnswer> asking =
            getWithin(*client_, below(feedUrl(appVersion_, origin), target_.feedFile), feedLimitMs, longestFeed, clock_);
        const UpdateAnswer answer = co_await std::move(asking);
        if (!self) co_return;
        if (answer.status != 200)
            throw UpdateFailure(UpdateFailure::Kind::http, QStringLiteral("The update server answered %1").arg(answer.status));
        nlohmann::ordered_json feed;
        try {
            feed = JsonAnswer::parseUtf8(answer.body);
        } catch (...) {
            throw feedUnreadable();
        }
        const std::optional<FeedRelease> release = FeedRelease::parse(feed);
        if (!release) throw feedUnreadable();
        // Saved only once a feed has been read, so a failed check leaves the old time and the next
        // window focus can check again. It is not waited for, and a failure to save does not fail
        // the check.
        ks::runDetached(settings_.setUpdateCheckedAt(QDateTime::fromMSecsSinceEpoch(clock_.nowMs())),
                        QStringLiteral("update check time not saved: "));
        if (!isNewer(release->version, appVersion_)) {
            set(UpdateState::none);
            co_return;
        }
        // Must be set before `download`, which returns at once without a release.
        release_ = release;
        // An installer fetched by an earlier run may already lie in the folder; if it holds, no
        // download is needed.
        QCoro::Task<std::optional<QString>> looking = verified(*release);
        const std::optional<QString> ready = co_await std::move(looking);
        if (!self) co_return;
        if (ready) {
            installerPath_ = ready;
            set(UpdateState::downloaded, std::nullopt, std::nullopt, release->version);
        } else if (settings_.autoUpdate()) {
            // `download` does not test the state itself, its callers do. The task starts running
            // at once, so the state goes from `checking` to `downloading` before this returns.
            ks::runDetached(download(false), QStringLiteral("update download failed: "));
        } else {
            set(UpdateState::available, std::nullopt, std::nullopt, release->version);
        }
    } catch (...) {
        // `findOrigin` throws when the updater is gone, so no member may be touched before this
        // test.
        if (!self) co_return;
        const QString words = updateWords(std::current_exception());
        ks::debugLog(QStringLiteral("update check failed: ") + words);
        set(UpdateState::error, words);
    }
}

// Cheap tests come first (folder, plain files, exact sizes), then the hash and the signature. Any
// failure, thrown ones included, gives none: `checkNow` then downloads or offers the release, and
// `installOnQuit` starts nothing.
QCoro::Task<std::optional<QString>> Updater::verified(FeedRelease release) {
    try {
        if (!platform::UpdateInstallation::makePrivateFolder(downloadFolder_).isEmpty()) co_return std::nullopt;
        const QString path = inFolder(release.file);
        const QFileInfo installer(path);
        const QFileInfo signatureFile(path + QStringLiteral(".sig"));
        if (!plainFile(installer) || installer.size() != release.size || !plainFile(signatureFile) ||
            signatureFile.size() != signatureBytes)
            co_return std::nullopt;
        QFile reading(signatureFile.filePath());
        if (!reading.open(QIODevice::ReadOnly)) co_return std::nullopt;
        const QByteArray signature = reading.read(signatureBytes);
        QCoro::Task<QByteArray> hashing = sha512Apart(path);
        const QByteArray digest = co_await std::move(hashing);
        // toHex writes lowercase digits, so the feed's digest matches only in lowercase. The
        // signature is checked over the raw digest bytes, not over this text.
        if (QString::fromLatin1(digest.toHex()) != release.sha512 || !signatureHolds(digest, signature, publicKey_))
            co_return std::nullopt;
        co_return path;
    } catch (...) {
        co_return std::nullopt;
    }
}

// ---- Downloading ----

void Updater::downloadProgress(qint64 received, qint64 expected) {
    // Without a known length there is no share to show, and the division below needs a divisor
    // other than 0.
    if (expected < 1) return;
    // Multiplied before the integer division, which would otherwise drop the fraction: 150 of 200
    // bytes gives 15000 / 200 = 75. The clamp holds the result at 100 when more arrives than
    // expected.
    const int percent = int(std::clamp<qint64>(received * 100 / expected, 0, 100));
    // Listeners hear changes of a whole percent, not each piece received.
    if (percent != percent_) set(UpdateState::downloading, std::nullopt, percent);
}

QCoro::Task<void> Updater::download(bool restartAfter) {
    if (!release_) co_return;
    // A copy in the coroutine's frame, valid across the awaits even if the updater is gone.
    const FeedRelease release = *release_;
    restartAfterDownload_ = restartAfter;
    set(UpdateState::downloading, std::nullopt, 0, release.version);
    const QPointer<Updater> self(this);
    // Worked out up front, because the catch block needs it at a time when the updater, and with
    // it `inFolder`, may be gone.
    const QString part = inFolder(release.file + QStringLiteral(".part"));
    try {
        // An empty answer means the folder is ready; otherwise the text gives the reason and ends
        // up in the error shown.
        const QString unsafe = platform::UpdateInstallation::makePrivateFolder(downloadFolder_);
        if (!unsafe.isEmpty()) throw ks::Error(QStringLiteral("The update cannot be downloaded. ") + unsafe);
        QCoro::Task<QUrl> finding = findOrigin();
        const QUrl origin = co_await std::move(finding);
        if (!self) co_return;
        QCoro::Task<void> fetching = fetchInstaller(release, feedUrl(appVersion_, origin));
        co_await std::move(fetching);
        // `fetchInstaller` also returns quietly when the updater is gone, so a normal return alone
        // does not mean that the installer is in place.
        if (!self) co_return;
        installerPath_ = inFolder(release.file);
        set(UpdateState::downloaded, std::nullopt, std::nullopt, release.version);
        // The flag is cleared as it is read, so one request restarts once. The state has to be
        // `downloaded` by now, or `restartNow` does nothing.
        if (std::exchange(restartAfterDownload_, false)) restartNow();
    } catch (...) {
        // A partial download never stays.
        QFile::remove(part);
        if (!self) co_return;
        const QString words = updateWords(std::current_exception());
        ks::debugLog(QStringLiteral("update download failed: ") + words);
        set(UpdateState::error, words);
    }
}

// The installer gets its final name as the very last step, after its digest and signature hold and
// the ".sig" is written. A failed transfer or check therefore leaves no new file under that name.
QCoro::Task<void> Updater::fetchInstaller(FeedRelease release, QUrl folderUrl) {
    const QPointer<Updater> self(this);
    const QString part = inFolder(release.file + QStringLiteral(".part"));
    QFile::remove(part);
    QFile file(part);
    // A new file: one planted under the name since would make this fail instead of being followed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ks::Error(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
    Sha512Stream digest;
    StreamedDownload how;
    how.headLimitMs = headLimitMs;
    how.pieceLimitMs = pieceLimitMs;
    how.expectedBytes = release.size;
    // With a size in the feed, one byte more than it fails the download; a body that is too short
    // is caught by the digest below.
    how.longestBody = release.size >= 1 ? release.size : longestInstaller;
    // Captures the guarded pointer instead of `this`, since pieces may still arrive after the
    // updater is gone.
    how.progress = [self](qint64 received, qint64 expected) {
        if (self) self->downloadProgress(received, expected);
    };
    QCoro::Task<void> streaming = downloadInto(*client_, below(folderUrl, release.file), how, file, digest, clock_);
    co_await std::move(streaming);
    // Flushed explicitly so that a late write error, such as a full disk, is reported here and not
    // lost in the close.
    if (!file.flush()) throw ks::Error(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
    file.close();
    const QByteArray sha512 = digest.finish();
    // Compared before the signature is requested, so a damaged download costs no second request.
    if (QString::fromLatin1(sha512.toHex()) != release.sha512) throw downloadMismatch();
    if (!self) co_return;

    QCoro::Task<UpdateAnswer> asking =
        getWithin(*client_, below(folderUrl, release.file + QStringLiteral(".sig")), feedLimitMs, longestSignature, clock_);
    const UpdateAnswer signature = co_await std::move(asking);
    if (!self) co_return;
    if (signature.status != 200)
        throw UpdateFailure(UpdateFailure::Kind::http, QStringLiteral("The update server answered %1").arg(signature.status));
    // The digest match shows only that the file is the one the feed names; the signature ties it
    // to the key built into the program.
    if (!signatureHolds(sha512, signature.body, publicKey_)) throw downloadMismatch();

    const QString installer = inFolder(release.file);
    // The signature goes in before the installer. A stop between the two leaves it beside an old
    // installer or none, and `verified` accepts such a pair only if the digest matches as well.
    writeReplacing(installer + QStringLiteral(".sig"), signature.body);
    QFile::remove(installer);
    if (!QFile::rename(part, installer)) throw ks::Error(QStringLiteral("The update could not be saved in its folder."));
}

// ---- Installing ----

void Updater::restartNow() {
    if (state_ != UpdateState::downloaded) return;
    // Nothing is launched here: `installOnQuit` later passes this flag to the installer command.
    // Without a quit function it simply stays set for the next quit.
    relaunch_ = true;
    if (quit_) quit_();
}

QCoro::Task<void> Updater::updateNow() {
    if (state_ == UpdateState::downloaded) {
        restartNow();
        co_return;
    }
    // A call during a check or a download ends here, so no second download starts.
    if (state_ != UpdateState::available) co_return;
    // `download` turns its failures into the `error` state, so nothing needs catching here, and
    // the restart follows only on success.
    QCoro::Task<void> downloading = download(true);
    co_await std::move(downloading);
}

QCoro::Task<void> Updater::installOnQuit() {
    if (state_ != UpdateState::downloaded || !installerPath_ || !release_ || !target_.installerCommand) co_return;
    const QPointer<Updater> self(this);
    const FeedRelease release = *release_;
    const QString path = *installerPath_;
    try {
        // The file is looked at again now: what was verified at download must still be what starts.
        QCoro::Task<std::optional<QString>> looking = verified(release);
        const std::optional<QString> still = co_await std::move(looking);
        if (!self) co_return;
        // An empty optional differs from every path, so this one test covers both a failed
        // verification and a release whose file has another name.
        if (still != path) {
            ks::debugLog(QStringLiteral("update: the downloaded installer no longer matches its feed and is not started"));
            co_return;
        }
        // The command may still decline by returning none; the quit then goes on without
        // installing.
        const std::optional<InstallerLaunch> launch = target_.installerCommand(path, relaunch_, release.sha512);
        if (!launch) co_return;
        if (!launchDetached(launch->program, launch->arguments))
            ks::debugLog(QStringLiteral("update: the installer command could not be started"));
    } catch (...) {
        // Logged and swallowed, so a failed installation does not stop the quit.
        ks::debugLog(QStringLiteral("update: installing failed: ") + ks::messageOf(std::current_exception()));
    }
}

// ---- Release notes ----

QCoro::Task<std::optional<QList<ReleaseEntry>>> Updater::fetchChangelog() {
    if (!updatable_) co_return std::nullopt;
    const QPointer<Updater> self(this);
    try {
        QCoro::Task<QUrl> finding = findOrigin();
        const QUrl origin = co_await std::move(finding);
        if (!self) co_return std::nullopt;
        QCoro::Task<UpdateAnswer> asking = getWithin(*client_, changelogUrl(origin), changelogLimitMs, longestChangelog, clock_);
        const UpdateAnswer answer = co_await std::move(asking);
        // No member is used from here on, so the updater may already be gone.
        if (answer.status != 200) co_return std::nullopt;
        co_return parseChangelog(JsonAnswer::parseUtf8(answer.body));
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace app

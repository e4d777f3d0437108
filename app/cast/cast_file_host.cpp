/*
 * Makes tracks and covers reachable for a speaker over HTTP, through a worker that listens on its
 * own thread. open() finds the local address that reaches the speaker, readies the folder and
 * starts the worker. prepare() then reads the head of a track and serves it as it is, or converts
 * it to WAV first. Each served item gets an address with a new random token; served_ mirrors the
 * worker's tokens and keepOnly() thins them out. conversions_ keeps the latest WAV files by
 * source, and close() or the destructor removes them and stops the worker.
 */
#include "app/cast/cast_file_host.h"
#include "app/backends/local/cover_sizes.h"

#include "app/cast/cast_files_worker.h"
#include "app/cast/cast_format.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/reply_finished.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QThread>
#include <QtConcurrent>

#include <openssl/rand.h>

#include <unistd.h>

#include <vector>

namespace app {

namespace {

// The text of the timeout error in addressFacing() names this time too, so the two change
// together.
constexpr qint64 facingWaitMs = 4'000;
constexpr int remoteReadMs = 10'000;
constexpr size_t mostConversions = 3;
// This many tokens stay served after no load uses them.
constexpr size_t mostStaleTokens = 8;

// Runs `work` on the worker's thread and gives its result back here.
template <typename T, typename Work>
QFuture<T> onWorker(CastFilesWorker* worker, Work work) {
    // The work must not throw, because nothing here passes an exception on to the future.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    // The queued call runs in the event loop of the worker's thread. Sent before that thread has
    // started, it waits there until the loop runs.
    QMetaObject::invokeMethod(
        worker,
        [promise, work = std::move(work)]() mutable {
            promise->addResult(work());
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

QCoro::Task<std::optional<QByteArray>> readLocal(QString path, qint64 offset, qint64 count) {
    // A file that cannot be opened or positioned gives nullopt; one that ends early gives fewer
    // bytes than asked, possibly none.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) co_return std::nullopt;
    QByteArray bytes = file.read(count);
    co_return bytes;
}

// Rates a speaker surely takes: 44.1 kHz for the multiples of it, 48 kHz for everything else.
int convertedRate(std::optional<int> rate) {
    if (!rate) return 48000;
    if (*rate == 44100 || *rate == 48000) return *rate;
    // 88200 and 176400 become 44100. 96000 becomes 48000, and so does 22050, which is no whole
    // multiple of 44100.
    if (*rate > 0 && *rate % 44100 == 0) return 44100;
    return 48000;
}

// Looks for the process's entry in /proc. A number since taken by another process also counts as
// running, so a leftover file may stay longer.
bool processRuns(qint64 pid) { return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }

// Removes the file as soon as its conversion ends, at once if it has ended already. Nobody waits
// for this, and it holds no reference to the host, so it may finish after the host is gone.
void deleteWhenDone(QFuture<QString> pending) {
    auto remove = [](QFuture<QString> future) -> QCoro::Task<void> {
        QString path;
        try {
            path = co_await future;
        } catch (...) {
            co_return; // a failed conversion leaves no file
        }
        QFile::remove(path);
    };
    remove(std::move(pending));
}

} // namespace

// One conversion, running or finished. It is shared by pointer so that an entry can be told from a
// later one under the same key.
struct CastFileHost::Pending {
    QFuture<QString> path;
};

// Gives 16 random bytes as 32 hex digits. The pattern in sweep() expects that length in file
// names, so both must change together. Without random bytes it throws instead of giving a
// guessable token.
QString newCastToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw ks::Error(QStringLiteral("The system gave no random bytes for the speaker's addresses."));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

CastFileHost::CastFileHost(ks::CastAbility ability, std::shared_ptr<CastConverter> converter, QString folder,
                           ks::Clock& clock)
    : ability_(std::move(ability)), converter_(std::move(converter)), folder_(std::move(folder)), clock_(clock),
      client_(std::make_unique<QNetworkAccessManager>()), reached_(std::make_shared<ks::OneShot>()) {}

CastFileHost::~CastFileHost() {
    *alive_ = false;
    if (!closed_) {
        // Dropped without a close: the worker still stops and the converted files still go.
        closed_ = true;
        // The message carries its own pointer to the worker, so it can run after this object is
        // gone.
        tellWorker([](CastFilesWorker& worker) { worker.close(); });
        for (auto& [key, pending] : conversions_) deleteWhenDone(pending->path);
    }
}

QString CastFileHost::defaultFolder() {
    // The user's number in the name gives each user a folder of their own.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kestrand-cast-%1").arg(::getuid()));
}

void CastFileHost::sweep(const QString& folder) {
    // Matches the process number, a token and the endings of finished or partial files, such as
    // 4242-<32 hex digits>.wav.tmp. Files with other names are left alone.
    static const QRegularExpression name(QStringLiteral("^(\\d+)-[0-9a-f]{32}\\.wav(\\.pcm|\\.tmp)?$"));
    const QDir dir(folder);
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch()) continue;
        const qint64 pid = match.captured(1).toLongLong();
        // Files of this process or another running one may still be in use.
        if (pid == QCoreApplication::applicationPid() || processRuns(pid)) continue;
        QFile::remove(dir.filePath(file));
    }
}

// Tries the speaker from each local IPv4 address at once, with one socket bound to each. The first
// to connect shows which address lies on the speaker's network, and the server then listens on
// that one.
QCoro::Task<QHostAddress> CastFileHost::addressFacing(QString host, int port, ks::Clock& clock) {
    QList<QHostAddress> locals;
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        if (!(face.flags() & QNetworkInterface::IsUp)) continue;
        for (const QNetworkAddressEntry& entry : face.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) locals.append(entry.ip());
    }
    if (locals.isEmpty()) throw ks::Error(QStringLiteral("No network to reach %1 on").arg(host));

    struct Race {
        std::optional<QHostAddress> won;
        int failed = 0;
        QString lastError;
    };
    auto race = std::make_shared<Race>();
    ks::ClockWake wake;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const QHostAddress& local : locals) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = socket.get();
        QObject::connect(raw, &QTcpSocket::connected, &wake, [race, raw, &wake] {
            // Later connections do not replace the first winner.
            if (!race->won) race->won = raw->localAddress();
            wake.poke();
        });
        QObject::connect(raw, &QTcpSocket::errorOccurred, &wake, [race, raw, local, &wake] {
            ++race->failed;
            race->lastError = QStringLiteral("Could not connect to the speaker from %1: %2")
                                  .arg(local.toString(), raw->errorString());
            wake.poke();
        });
        if (!raw->bind(local, 0)) {
            ++race->failed;
            race->lastError = QStringLiteral("Could not use the address %1: %2").arg(local.toString(), raw->errorString());
            continue;
        }
        raw->connectToHost(host, static_cast<quint16>(port));
        sockets.push_back(std::move(socket));
    }
    const int attempts = static_cast<int>(locals.size());
    std::function<bool()> settled = [race, attempts] { return race->won || race->failed >= attempts; };
    // Ends with the first winner, when the failures reach the number of addresses, or when the
    // time is up.
    co_await ks::waitUntil(&wake, &ks::ClockWake::woke, settled, clock, facingWaitMs);
    for (auto& socket : sockets) {
        // Disconnected before the abort, so that closing the losers no longer reaches the
        // handlers, which refer to the local wake object.
        socket->disconnect(&wake);
        socket->abort();
    }
    // A winner counts even if other addresses failed. Otherwise the last failure is reported, or
    // silence if some attempts were still open.
    if (race->won) co_return *race->won;
    if (race->failed >= attempts) throw ks::Error(race->lastError + QLatin1Char('.'));
    throw ks::Error(QStringLiteral("%1 did not answer within 4 seconds.").arg(host));
}

QCoro::Task<std::unique_ptr<CastFileHost>> CastFileHost::open(ks::CastAbility ability,
                                                              std::shared_ptr<CastConverter> converter, QString folder,
                                                              QString host, int port, ks::Clock& clock) {
    const QHostAddress address = co_await addressFacing(host, port, clock);
    if (!QDir().mkpath(folder)) throw ks::Error(QStringLiteral("Could not make the folder %1.").arg(folder));
    // The folder holds what the speaker is served: nobody else may plant or read files there.
    const QFileInfo info(folder);
    // mkpath also succeeds for a folder that was already there, so its owner is checked
    // afterwards. isDir follows links, which is why a link is asked about separately.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        throw ks::Error(QStringLiteral("The folder %1 is not this user's own, so nothing is converted there.").arg(folder));
    // An existing folder may have had wider permissions, so they are set each time.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    sweep(folder);

    std::unique_ptr<CastFileHost> made(new CastFileHost(std::move(ability), std::move(converter), folder, clock));
    // Thread and worker free themselves in a chain: the end of the thread deletes the worker, and
    // the worker's destruction deletes the thread. The host must not delete either.
    made->thread_ = new QThread;
    made->thread_->setObjectName(QStringLiteral("cast files"));
    made->worker_ = new CastFilesWorker(address, host);
    made->worker_->moveToThread(made->thread_);
    QObject::connect(made->thread_, &QThread::finished, made->worker_, &QObject::deleteLater);
    QObject::connect(made->worker_, &QObject::destroyed, made->thread_, &QObject::deleteLater);
    ks::OneShot* reached = made->reached_.get();
    // The signal comes from the worker's thread; queued, it sets the OneShot on the thread where
    // reached() waits.
    QObject::connect(made->worker_, &CastFilesWorker::reached, reached, &ks::OneShot::signal, Qt::QueuedConnection);
    made->thread_->start();
    // Port and reason travel back together; port 0 means that listening failed.
    struct Listening {
        quint16 port = 0;
        QString why;
    };
    QFuture<Listening> listening = onWorker<Listening>(made->worker_, [worker = made->worker_] {
        Listening result;
        result.port = worker->listen(&result.why);
        return result;
    });
    const Listening heard = co_await listening;
    if (heard.port == 0) {
        // Marked closed so that the destructor, which runs as the exception leaves, sends no
        // second close.
        made->closed_ = true;
        made->tellWorker([](CastFilesWorker& worker) { worker.close(); });
        throw ks::Error(QStringLiteral("No server on %1: %2").arg(address.toString(), heard.why));
    }
    made->base_.setScheme(QStringLiteral("http"));
    made->base_.setHost(address.toString());
    made->base_.setPort(heard.port);
    co_return made;
}

// Messages reach the worker in the order sent, so an add comes before a later remove of the same
// token. After close() the pointer is null and messages are dropped.
void CastFileHost::tellWorker(std::function<void(CastFilesWorker&)> message) {
    if (!worker_) return;
    QMetaObject::invokeMethod(worker_, [worker = worker_, message = std::move(message)] { message(*worker); },
                              Qt::QueuedConnection);
}

QStringList CastFileHost::servedTokens() const {
    QStringList tokens;
    for (const auto& [token, where] : served_) tokens.append(token);
    return tokens;
}

QUrl CastFileHost::add(const QString& pathOrUrl, const std::optional<QString>& contentType, const QString& name) {
    // Each call makes a new token, even for a file already served, so one load's address can be
    // withdrawn without touching another's.
    const QString token = newCastToken();
    served_[token] = pathOrUrl;
    const CastServed served{pathOrUrl, contentType};
    tellWorker([token, served](CastFilesWorker& worker) { worker.add(token, served); });
    QUrl url = base_;
    // The path is /<token>/<name>, as in /<32 hex digits>/track.flac. keepOnly() reads the token
    // back from this place.
    url.setPath(QLatin1Char('/') + token + QLatin1Char('/') + name);
    return url;
}

std::optional<QUrl> CastFileHost::artUrl(const std::optional<QUrl>& art) {
    // A missing cover and an empty address both mean no cover.
    if (!art || art->isEmpty()) return std::nullopt;
    return add(art->isLocalFile() ? art->toLocalFile() : art->toString(QUrl::FullyEncoded), std::nullopt,
               QStringLiteral("art"));
}

QCoro::Task<std::optional<QByteArray>> CastFileHost::readRemote(QUrl url, qint64 offset, qint64 count) {
    QNetworkRequest request(url);
    // The end of an HTTP range is inclusive: offset 0 and count 100 ask for bytes=0-99.
    request.setRawHeader("range", "bytes=" + QByteArray::number(offset) + '-' + QByteArray::number(offset + count - 1));
    // Compressed content would shift the offsets and hide the file's own first bytes from the
    // format check.
    request.setRawHeader("accept-encoding", "identity");
    request.setTransferTimeout(remoteReadMs);
    QNetworkReply* reply = client_->get(request);
    ks::ReplyFinished finished{reply};
    co_await finished;
    reply->deleteLater();
    // A server that ignores the range answers 200 with the whole file, which is not the piece
    // asked for. Errors and aborted requests have no 206 either and give nullopt.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 206) co_return std::nullopt;
    co_return reply->readAll();
}

QCoro::Task<CastLoad> CastFileHost::prepare(ks::CastItem item) {
    if (closed_) throw ks::Error(QStringLiteral("Casting has ended."));
    const bool local = item.uri.isLocalFile();
    const QString source = local ? item.uri.toLocalFile() : item.uri.toString(QUrl::FullyEncoded);
    // Both kinds of source get a reader of the same shape, so the format check need not know where
    // the bytes come from.
    CastHeadRead read;
    if (local) {
        read = [source](qint64 offset, qint64 count) { return readLocal(source, offset, count); };
    } else {
        read = [this, url = item.uri](qint64 offset, qint64 count) { return readRemote(url, offset, count); };
    }
    const CastFormat format = co_await castFormatOf(read);
    // close() may have run during the wait. Asking again after each one keeps prepare() from
    // giving out addresses that are no longer served.
    if (closed_) throw ks::Error(QStringLiteral("Casting has ended."));
    if (const auto cover = item.art ? ks::EmbeddedCover::fromUrl(*item.art) : std::nullopt) {
        // A cover left in its audio file reaches the speaker as a kept size of it.
        QFuture<QString> made = QtConcurrent::run([cover = *cover] {
            try {
                return CoverSizes().file(cover, castCoverWidth);
            } catch (const std::exception& failure) {
                ks::debugLog(QStringLiteral("cast: ") + ks::messageOf(failure));
                return QString();
            }
        });
        const QString path = co_await made;
        if (closed_) throw ks::Error(QStringLiteral("Casting has ended."));
        item.art = path.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl::fromLocalFile(path));
    }
    const std::optional<QUrl> art = artUrl(item.art);
    if (format.playsOn(ability_)) {
        // A playable format other than FLAC is served as MP3. The type sent is the speaker's own
        // name for the format, taken from its ability, not the one found in the file.
        const bool flac = format.mime == QLatin1String("audio/flac");
        const QString type = flac ? *ability_.flac : *ability_.mp3;
        const QUrl url = add(source, type, flac ? QStringLiteral("track.flac") : QStringLiteral("track.mp3"));
        co_return CastLoad{std::move(item), url, type, art};
    }
    if (!ability_.wav) throw ks::Error(QStringLiteral("This speaker takes no WAV to convert to"));
    // Converting runs as fast as the machine decodes: a stream without an end would fill the disk.
    if (!item.duration || *item.duration <= ks::Duration{0})
        throw ks::Error(QStringLiteral("%1 has no length, so it cannot be converted for the speaker.")
                            .arg(item.title.isEmpty() ? QStringLiteral("This stream") : item.title));
    // The rate read from the file comes before the one the item states. A 96000 Hz file is
    // converted at 48000.
    const std::shared_ptr<Pending> pending = convert(item.uri, convertedRate(format.sampleRate ? format.sampleRate : item.sampleRate));
    QFuture<QString> converted = pending->path;
    // A failed conversion throws here, with the converter's own reason.
    const QString path = co_await converted;
    if (closed_) throw ks::Error(QStringLiteral("Casting has ended."));
    const QString type = *ability_.wav;
    const QUrl url = add(path, type, QStringLiteral("track.wav"));
    co_return CastLoad{std::move(item), url, type, art};
}

std::shared_ptr<CastFileHost::Pending> CastFileHost::convert(const QUrl& uri, int rate) {
    const QString key = uri.toString(QUrl::FullyEncoded);
    if (conversions_.contains(key)) {
        // Taken out and put back to count as the newest, since the loop below drops entries from
        // the front. This needs a map that keeps the order of insertion.
        std::shared_ptr<Pending> kept = conversions_.at(key);
        conversions_.erase(key);
        conversions_[key] = kept;
        return kept;
    }
    // The process number in front lets sweep() in a later run tell whether the file's maker still
    // runs.
    const QString path = QDir(folder_).filePath(
        QStringLiteral("%1-%2.wav").arg(QCoreApplication::applicationPid()).arg(newCastToken()));
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    auto pending = std::make_shared<Pending>(Pending{promise->future()});
    // Entered before the work starts, so that a request for the same source meanwhile joins this
    // conversion.
    conversions_[key] = pending;
    // Takes all it needs as parameters and shares the converter, so the work can go on after the
    // host is gone.
    auto run = [](std::shared_ptr<CastConverter> converter, std::shared_ptr<QPromise<QString>> promise, QUrl uri,
                  QString path, int rate) -> QCoro::Task<void> {
        try {
            co_await converter->convert(uri, path, rate);
            promise->addResult(path);
        } catch (...) {
            // Everyone who waits on the future gets this exception.
            promise->setException(std::current_exception());
        }
        promise->finish();
    };
    run(converter_, promise, uri, path, rate);
    // A failed conversion is forgotten, so that a later request converts again.
    auto forget = [](CastFileHost* host, std::weak_ptr<Pending> weak, std::shared_ptr<bool> alive,
                     QString key) -> QCoro::Task<void> {
        std::shared_ptr<Pending> held = weak.lock();
        if (!held) co_return;
        QFuture<QString> future = held->path;
        // Lets go of the entry during the wait, so that this coroutine does not keep it alive by
        // itself.
        held.reset();
        try {
            co_await future;
        } catch (...) {
            // Checked before the map is touched, because the host is a bare pointer here.
            if (!*alive) co_return; // the host is gone
            const std::shared_ptr<Pending> now = weak.lock();
            // The key may by now belong to a newer conversion; comparing the pointers leaves that
            // one in place.
            if (now && host->conversions_.contains(key) && host->conversions_.at(key) == now) host->conversions_.erase(key);
        }
    };
    forget(this, pending, alive_, key);
    // A fourth conversion pushes out the first in the map, and its file is deleted as soon as it
    // is done.
    while (conversions_.size() > mostConversions) {
        const auto oldest = conversions_.begin();
        const QFuture<QString> stale = oldest->second->path;
        // The key is copied because the original lies inside the entry being erased.
        conversions_.erase(QString(oldest->first));
        deleteWhenDone(stale);
    }
    return pending;
}

QCoro::Task<bool> CastFileHost::reached(qint64 timeoutMs) {
    // True at once if the speaker has already come; otherwise waits up to the given time.
    if (reached_->signalled()) co_return true;
    co_return co_await ks::OneShot::wait(reached_, clock_, timeoutMs);
}

void CastFileHost::keepOnly(const QList<CastLoad>& loads) {
    QSet<QString> keep;
    // Section 0 is the empty text before the first slash, so section 1 is the token.
    const auto tokenOf = [](const QUrl& url) { return url.path().section(QLatin1Char('/'), 1, 1); };
    for (const CastLoad& load : loads) {
        keep.insert(tokenOf(load.url));
        if (load.artUrl) keep.insert(tokenOf(*load.artUrl));
    }
    QStringList stale;
    for (const auto& [token, where] : served_)
        if (!keep.contains(token)) stale.append(token);
    if (stale.size() <= qsizetype(mostStaleTokens)) return;
    // Removes from the front of the map's order and leaves the last 8: of 11 unused tokens the
    // first 3 go.
    for (qsizetype i = 0; i < stale.size() - qsizetype(mostStaleTokens); ++i) {
        const QString token = stale[i];
        served_.erase(token);
        tellWorker([token](CastFilesWorker& worker) { worker.remove(token); });
    }
}

QCoro::Task<void> CastFileHost::close() {
    if (closed_) co_return;
    // Set before anything else, so that a second close() does nothing and a waiting prepare()
    // gives up when it resumes.
    closed_ = true;
    tellWorker([](CastFilesWorker& worker) { worker.close(); });
    // The message just sent holds its own copy of the pointer; clearing this one drops later
    // messages.
    worker_ = nullptr;
    // An aborted reply finishes, which wakes a waiting readRemote().
    for (QNetworkReply* reply : client_->findChildren<QNetworkReply*>()) reply->abort();
    // Finished conversions go now; those still running go as soon as they end.
    std::vector<QFuture<QString>> pending;
    for (auto& [key, conversion] : conversions_) pending.push_back(conversion->path);
    conversions_.clear();
    for (QFuture<QString>& future : pending) {
        if (!future.isFinished()) {
            deleteWhenDone(future);
            continue;
        }
        try {
            // result() throws again for a failed conversion. That one left no file, so there is
            // nothing to remove and the error is dropped.
            QFile::remove(future.result());
        } catch (...) {
        }
    }
    co_return;
}

} // namespace app

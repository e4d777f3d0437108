/*
 * Writes, deletes, finds and fingerprints lyrics files next to audio files, with the blocking work
 * on worker threads. write() and remove() pass through oneAtATime(), which lines up operations on
 * the same path behind each other; lookups and fingerprints do not queue. The queue is the
 * process-wide table in busy(), shared by all DiskSidecarFiles objects and without a lock, so
 * write(), remove() and isBusy() belong on one thread. Queued tasks hold a pointer to their
 * object, which has to outlive them.
 */
#include "app/backends/local/disk_sidecar_files.h"
#include "ks_core/scanner/audio_extensions.h"

#include "app/core/lyrics/shared_task.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/lyrics/local_lyrics.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace app {
namespace {


// Has to be called before anything else can change errno. In failWith(reason()) the text is built
// before the close and unlink inside run.
QString reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The path without its last extension; a name that only begins with a dot has none.
QString withoutExtension(const QString& name) {
    // "song.flac" gives "song". ".lrc" keeps its name, since its dot at 0 is not beyond -1 + 1,
    // and in "a.b/song" the dot lies before the separator, so nothing is cut.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = name.lastIndexOf(QLatin1Char('/'));
    return dot > separator + 1 ? name.left(dot) : name;
}

// Writes and deletes waiting or running, by path key: the last one asked for of each path.
QHash<QString, std::shared_ptr<SharedTask<void>>>& busy() {
    static auto* chains = new QHash<QString, std::shared_ptr<SharedTask<void>>>; // lives as long as the process
    return *chains;
}

// Two spellings of one path share a key: made absolute, "." and ".." resolved, in lower case.
QString keyOf(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower(); }

// Waits for the operation ahead, if there is one, then runs its own. The parameters are taken by
// value because the coroutine outlives the call that made it.
QCoro::Task<void> after(std::shared_ptr<SharedTask<void>> previous, std::function<QCoro::Task<void>()> task) {
    if (previous) {
        try {
            co_await previous->wait();
        } catch (...) {
            // a failed operation does not hold up the ones behind it
        }
    }
    co_await task();
}

QCoro::Task<void> dropWhenDone(QString key, std::shared_ptr<SharedTask<void>> run) {
    // The failure is swallowed only here; the caller of oneAtATime() waits for the same run
    // itself.
    try {
        co_await run->wait();
    } catch (...) {
    }
    // A later operation may have replaced the entry. If A finishes while B is queued, the entry is
    // B's and must stay, or a third operation would start beside B.
    const auto found = busy().constFind(key);
    if (found != busy().constEnd() && *found == run) busy().remove(key);
}

// Creates the temporary sibling exclusively, under one of the names drawn, writes and flushes the
// bytes, and renames it over the target. Blocking.
void writeThroughTemporary(const QString& path, const QByteArray& bytes, const QList<quint32>& numbers) {
    QString temporary;
    int handle = -1;
    for (const quint32 number : numbers) {
        // The temporary file is in the target's own folder, so the rename stays within one file
        // system and replaces the target in one step. For song.lrc and the number 255 it is
        // song.lrc.ff.tmp.
        temporary = QStringLiteral("%1.%2.tmp").arg(path, QString::number(number, 16));
        handle = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken leads to the next number; any other error would hit every name
        // alike.
        if (handle >= 0 || errno != EEXIST) break;
    }
    if (handle < 0)
        throw FileSystemError(QStringLiteral("The lyrics file %1 could not be written: %2.").arg(path, reason()));
    const auto failWith = [&](const QString& why) {
        if (handle >= 0) ::close(handle);
        ::unlink(QFile::encodeName(temporary).constData()); // a failure here is of no consequence
        throw FileSystemError(QStringLiteral("The lyrics file %1 could not be written: %2.").arg(path, why));
    };
    qsizetype written = 0;
    // One call may take only part of the bytes: if 4 of 10 are written, the next call starts at
    // the fifth. A call interrupted by a signal is repeated, and empty input leaves an empty file.
    while (written < bytes.size()) {
        const ssize_t count = ::write(handle, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR) continue;
            failWith(reason());
        }
        written += count;
    }
    // The bytes are flushed before the rename, so that the target's name does not come to stand
    // for content that is still only in memory.
    if (::fsync(handle) != 0) failWith(reason());
    const int closed = ::close(handle);
    // Cleared before the result is looked at, so failWith() does not close the number again;
    // another thread may have been given it by then.
    handle = -1;
    if (closed != 0) failWith(reason());
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        failWith(reason());
}

// The work captures its data by value, so the worker thread shares no variables with the coroutine
// waiting for it.
template <typename T>
QCoro::Task<T> onWorker(std::function<T()> work) {
    co_return co_await ks::runOnNewThread<T>(std::move(work));
}

} // namespace

DiskSidecarFiles::DiskSidecarFiles(Random random) : random_(std::move(random)) {}

DiskSidecarFiles::Random DiskSidecarFiles::systemRandom() {
    return [] { return QRandomGenerator::system()->generate(); };
}

// True while a write or delete of the path waits or runs, however the path is spelled.
bool DiskSidecarFiles::isBusy(const QString& path) { return busy().contains(keyOf(path)); }

// The size, a colon and the SHA-256 in hex; for an empty file "0:" and 64 digits.
QString fingerprintOf(const QByteArray& bytes) {
    return QStringLiteral("%1:%2").arg(bytes.size()).arg(
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

QCoro::Task<void> DiskSidecarFiles::oneAtATime(QString path, std::function<QCoro::Task<void>()> task) {
    const QString key = keyOf(path);
    // There is no co_await between this lookup and the insert below, so no other call on the same
    // thread can take the same predecessor.
    auto previous = busy().value(key);
    auto run = std::make_shared<SharedTask<void>>(after(std::move(previous), std::move(task)));
    if (!run->isDone()) {
        // The entry goes in before dropWhenDone() starts, because that removes the entry it finds
        // at the end; the other way round, a finished run could stay in the table.
        busy().insert(key, run);
        detach(dropWhenDone(key, run));
    }
    co_await run->wait();
}

QCoro::Task<void> DiskSidecarFiles::write(QString path, QByteArray bytes) {
    // writeNow() is called only when the queue reaches this task. Path and bytes are copies, so
    // the caller's values may change meanwhile.
    std::function<QCoro::Task<void>()> task = [this, path, bytes] { return writeNow(path, bytes); };
    co_await oneAtATime(path, std::move(task));
}

QCoro::Task<void> DiskSidecarFiles::remove(QString path) {
    std::function<QCoro::Task<void>()> task = [this, path] { return removeNow(path); };
    co_await oneAtATime(path, std::move(task));
}

QCoro::Task<void> DiskSidecarFiles::writeNow(QString path, QByteArray bytes) {
    QList<quint32> numbers;
    // All the numbers are drawn here and not in the worker's function, so random_ is never called
    // from the worker thread.
    for (int i = 0; i < namesTried; ++i) numbers.append(random_());
    std::function<void()> work = [path, bytes, numbers] { writeThroughTemporary(path, bytes, numbers); };
    try {
        co_await onWorker<void>(std::move(work));
    } catch (...) {
        // Done after failures too, and only once the worker has finished, so that a read made
        // during the operation is forgotten as well.
        ks::forgetLyricsReads(path);
        throw;
    }
    ks::forgetLyricsReads(path);
}

QCoro::Task<void> DiskSidecarFiles::removeNow(QString path) {
    std::function<void()> work = [path] {
        // A file that is already gone counts as a failure like any other.
        if (::unlink(QFile::encodeName(path).constData()) != 0)
            throw FileSystemError(QStringLiteral("The lyrics file %1 could not be deleted: %2.").arg(path, reason()));
    };
    try {
        co_await onWorker<void>(std::move(work));
    } catch (...) {
        ks::forgetLyricsReads(path);
        throw;
    }
    ks::forgetLyricsReads(path);
}

QCoro::Task<std::optional<QString>> DiskSidecarFiles::find(QString audioPath) {
    std::function<std::optional<QString>()> work = [audioPath]() -> std::optional<QString> {
        try {
            return ks::sidecarFile(audioPath);
        } catch (const ks::Error& failure) {
            // Callers get the same error type as from the other operations, with the message
            // unchanged.
            throw FileSystemError(failure.message());
        }
    };
    co_return co_await onWorker<std::optional<QString>>(std::move(work));
}

QCoro::Task<QStringList> DiskSidecarFiles::siblings(QString audioPath) {
    std::function<QStringList()> work = [audioPath] { return siblingsOf(audioPath); };
    co_return co_await onWorker<QStringList>(std::move(work));
}

QStringList DiskSidecarFiles::siblingsOf(const QString& audioPath) {
    namespace fs = std::filesystem;
    const QFileInfo audio(audioPath);
    const QString folder = audio.path();
    const QString base = withoutExtension(audio.fileName()).toLower();
    std::error_code error;
    // With an error code the listing does not throw: a folder that cannot be opened skips the loop
    // and is reported after it.
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder).toStdString()), error);
    QStringList found;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code statusError;
        // Links to regular files count as well, since the test follows them. An entry whose status
        // cannot be read is passed over and does not end the listing.
        if (!entries->is_regular_file(statusError)) continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(entries->path().filename().string()));
        // Only the exact name is the audio file itself; on a case-sensitive disk "song.flac" is a
        // sibling of "Song.flac".
        if (name == audio.fileName()) continue;
        const QString stem = withoutExtension(name);
        // For "Song.flac", "song.MP3" is looked up as ".mp3" and its stem equals "song", so it is
        // found; "Song live.flac" fails on the stem.
        if (!ks::openableAudioExtensions().contains(name.mid(stem.size()).toLower()) || stem.toLower() != base) continue;
        found.append(QDir(folder).filePath(name));
    }
    // Also covers a listing that broke off midway: the names found so far are dropped, so a
    // partial list is never taken for a whole one.
    if (error)
        throw FileSystemError(QStringLiteral("The folder %1 could not be listed: %2.")
                                  .arg(folder, QString::fromLocal8Bit(error.message().c_str())));
    return found;
}

QCoro::Task<bool> DiskSidecarFiles::syncedTags(QString audioPath) {
    std::function<bool()> work = [audioPath] {
        QFile file(audioPath);
        // Opened only to find out whether it can be read, so that an unreadable file is an error
        // and not an answer about its tags.
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemError(
                QStringLiteral("The tags of %1 could not be read: %2.").arg(audioPath, file.errorString()));
        file.close();
        return ks::embeddedLyricsAreSynced(audioPath);
    };
    co_return co_await onWorker<bool>(std::move(work));
}

QCoro::Task<std::optional<QString>> DiskSidecarFiles::fingerprint(QString path) {
    std::function<std::optional<QString>()> work = [path]() -> std::optional<QString> {
        QFile file(path);
        // A missing file gives no value, which differs from an empty file, whose fingerprint
        // begins with "0:".
        if (!file.exists()) return std::nullopt;
        // A file above the limit is not read. "long" has no colon, so it never equals a result of
        // fingerprintOf().
        if (file.size() > longestFingerprinted) return QStringLiteral("long");
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemError(QStringLiteral("The lyrics file %1 could not be read: %2.").arg(path, file.errorString()));
        return fingerprintOf(file.readAll());
    };
    co_return co_await onWorker<std::optional<QString>>(std::move(work));
}

} // namespace app

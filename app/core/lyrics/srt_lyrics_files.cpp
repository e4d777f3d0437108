/*
 * Turns synced lyrics into SRT text and keeps one copy of it in the first place that takes it.
 * save() builds the text with toSrt(), then tries send() for a server, write() beside the file
 * from audioOf(), and write() under the support folder with a name from nameOf(). Blocking disk
 * work runs on a new thread through writeOnce(), while the two members that track progress and
 * results, writing_ and sent_, are touched only by the coroutines themselves.
 */
#include "app/core/lyrics/srt_lyrics_files.h"

#include "app/core/lyrics/sends_srt.h"
#include "app/core/lyrics/tagged_id.h"
#include "app/core/lyrics/user_lyrics.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/music_backend.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace app {
namespace {

// A gap of exactly this length still counts as continuous: lines at 10,000 and 18,000 give a cue
// ending at 18,000, while a next line at 18,001 leaves the cue its default end of 14,000.
constexpr qint64 longestGapMs = 8'000;
constexpr qint64 cueMs = 4'000;
constexpr qsizetype longestName = 150;

// The widths are minimums filled with zeros, so 3,723,004 ms gives "01:02:03,004".
QString stamp(qint64 ms) {
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The dot must stand at least one character after the last slash, so "/m/song.flac" gives
// "/m/song", while "/m/.hidden" and "/a.b/song" stay whole.
QString withoutExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = path.lastIndexOf(QLatin1Char('/'));
    return dot > separator + 1 ? path.left(dot) : path;
}

// A type of its own lets write() turn a failed file into false, so that save() can go on to the
// next place, while other exceptions pass through.
class FileSystemFailure : public ks::Error {
public:
    using ks::Error::Error;
};

// Reads errno itself, so nothing that may change errno should run between the failed call and this
// one.
[[noreturn]] void failWriting(const QString& path) {
    throw FileSystemFailure(
        QStringLiteral("The SRT file %1 could not be written: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

// Writes the file unless one is there: through a temporary sibling made exclusively, moved to the
// path only when nothing took the path meanwhile. Blocking.
void writeOnce(const QString& path, const QByteArray& bytes, quint32 number) {
    if (QFileInfo::exists(path)) return;
    if (!QDir().mkpath(QFileInfo(path).path())) failWriting(path);
    // The temporary file shares the target's folder, which keeps the rename within one file
    // system.
    const QString temporary = QStringLiteral("%1.%2.tmp").arg(path, QString::number(number, 16));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int handle = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) failWriting(path);
    bool written = true;
    // A write may take fewer bytes than asked: of 10,000 bytes, a first call that takes 4,096
    // leaves 5,904 for the next. An interrupted call is repeated.
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t count = ::write(handle, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR) continue;
        written = count >= 0;
        done += std::max<ssize_t>(count, 0);
    }
    // The data is flushed before the rename, so the final name does not appear before its contents
    // are on disk.
    written = written && ::fsync(handle) == 0;
    // close() stands first in the condition so that the descriptor is closed even after a failed
    // write.
    written = ::close(handle) == 0 && written;
    if (written) {
        // Never replaces a file that appeared in the meantime.
        const QByteArray target = QFile::encodeName(path);
        if (::renameat2(AT_FDCWD, temporaryName.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return;
        // Another writer took the path first, which counts as success because a file is there.
        if (errno == EEXIST) {
            ::unlink(temporaryName.constData());
            return;
        }
        if (errno == EINVAL && !QFileInfo::exists(path) && std::rename(temporaryName.constData(), target.constData()) == 0)
            return; // a file system without the no-replace rename
    }
    // unlink() can change errno, so the cause is saved for the message.
    const int failure = errno;
    ::unlink(temporaryName.constData());
    errno = failure;
    failWriting(path);
}

} // namespace

SrtLyricsFiles::SrtLyricsFiles(SupportFolder supportFolder) : supportFolder_(std::move(supportFolder)) {}

// Lines without a start are dropped, and neighbours with the same start become one cue of several
// text lines. Nothing is sorted here, so the lines are expected in ascending order of start.
std::optional<QString> SrtLyricsFiles::toSrt(const ks::Lyrics& lyrics, std::optional<ks::Duration> trackDuration) {
    if (!lyrics.synced || lyrics.instrumental) return std::nullopt;
    QList<ks::LyricLine> lines;
    for (const auto& line : lyrics.lines) {
        if (line.start) lines.append(line);
    }
    const std::optional<qint64> durationMs =
        trackDuration ? std::optional(ks::wholeMilliseconds(*trackDuration)) : std::nullopt;
    QString srt;
    int number = 0;
    for (qsizetype first = 0; first < lines.size();) {
        const qint64 startMs = ks::wholeMilliseconds(*lines[first].start);
        QStringList texts;
        qsizetype next = first;
        // Starts are compared in whole milliseconds, the finest step SRT can express. A blank line
        // adds no text but still forms a group, so its start can end the cue before it.
        for (; next < lines.size() && ks::wholeMilliseconds(*lines[next].start) == startMs; ++next) {
            const QString text = lines[next].text.trimmed();
            if (!text.isEmpty()) texts.append(text);
        }
        qint64 endMs = startMs + cueMs;
        if (next < lines.size()) {
            const qint64 nextMs = ks::wholeMilliseconds(*lines[next].start);
            if (nextMs - startMs <= longestGapMs) endMs = nextMs;
        } else if (durationMs && *durationMs > startMs && *durationMs < endMs) {
            // The track's length only shortens the last cue: one starting at 200,000 ends at
            // 202,500 in a track of that length, but at 204,000 in a track of 230,000.
            endMs = *durationMs;
        }
        // The number rises only for groups with text, which keeps the cues numbered from 1 without
        // gaps.
        if (!texts.isEmpty()) {
            srt += QString::number(++number) + QStringLiteral("\r\n");
            srt += stamp(startMs) + QStringLiteral(" --> ") + stamp(endMs) + QStringLiteral("\r\n");
            srt += texts.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n");
        }
        first = next;
    }
    if (number == 0) return std::nullopt;
    return srt;
}

// Joins the parts that are not blank: artist "A/B", no album and title "Live..." give "A_B -
// Live.srt".
QString SrtLyricsFiles::nameOf(const ks::Track& track) {
    QStringList parts;
    const bool hasAlbum = !track.albumTitle.trimmed().isEmpty();
    for (const QString& part : {track.artistName, hasAlbum ? track.albumTitle : QString(), track.title}) {
        if (!part.trimmed().isEmpty()) parts.append(part.trimmed());
    }
    QString name = parts.join(QStringLiteral(" - "));
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c)) c = QLatin1Char('_');
    }
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
    if (name.isEmpty()) name = QStringLiteral("Untitled");
    // The cut can leave a space at the end, hence the second trimming.
    name = name.left(longestName);
    while (!name.isEmpty() && name.back().isSpace()) name.chop(1);
    return name + QStringLiteral(".srt");
}

// A track of the local folders gives its media key without a look at the disk. For the tag "o",
// the first candidate that is an absolute path to an existing file wins, and a failed lookup
// counts as no audio file.
QCoro::Task<std::optional<QString>> SrtLyricsFiles::audioOf(ks::Track track) {
    if (const auto audio = UserLyrics::audioOf(track)) co_return audio;
    if (tagOfId(track.id) != QLatin1String("o")) co_return std::nullopt;
    QStringList candidates;
    if (track.file) candidates.append(*track.file);
    candidates.append(track.mediaKey);
    std::function<std::optional<QString>()> work = [candidates]() -> std::optional<QString> {
        for (const QString& path : candidates) {
            if (QFileInfo(path).isAbsolute() && QFileInfo(path).isFile()) return path;
        }
        return std::nullopt;
    };
    try {
        co_return co_await ks::runOnNewThread<std::optional<QString>>(std::move(work));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> SrtLyricsFiles::save(ks::Track track, ks::Lyrics lyrics, ks::MusicBackend* owner) {
    try {
        // A duration of zero or less is treated as unknown, so it does not shorten the last cue.
        const auto duration =
            track.duration > ks::Duration::zero() ? std::optional(track.duration) : std::nullopt;
        const auto text = toSrt(lyrics, duration);
        if (!text) co_return std::nullopt;
        // A null owner, or one that is not a SendsSrt, goes straight on to the local places.
        if (auto* server = dynamic_cast<SendsSrt*>(owner)) {
            if (auto name = co_await send(*server, track, *text)) co_return name;
        }
        // A false from write(), for instance in a read-only folder, leads on to the support
        // folder.
        if (const auto audio = co_await audioOf(track)) {
            const QString target = withoutExtension(*audio) + QStringLiteral(".srt");
            if (co_await write(target, *text)) co_return target;
        }
        const QString folder = supportFolder_ ? supportFolder_() : QString();
        if (folder.isEmpty()) co_return std::nullopt;
        const QString target = QDir(folder).filePath(QStringLiteral("lyrics/srt/") + nameOf(track));
        if (co_await write(target, *text)) co_return target;
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("an SRT copy of lyrics could not be kept: %1").arg(ks::messageOf(failure)));
    }
    co_return std::nullopt;
}

// A name the server gave is remembered for the life of this object, so later saves of the same
// track return it without sending again.
QCoro::Task<std::optional<QString>> SrtLyricsFiles::send(SendsSrt& server, ks::Track track, QString text) {
    if (const auto found = sent_.constFind(track.id); found != sent_.constEnd()) co_return *found;
    // The prefix keeps track marks apart from the file paths held in the same set.
    const QString mark = QStringLiteral("source:") + track.id;
    if (writing_.contains(mark)) co_return std::nullopt;
    writing_.insert(mark);
    std::optional<QString> name;
    try {
        name = co_await server.sendSrt(rawOfId(track.id), text);
    } catch (...) {
        // The mark must go on failure too, or later sends of this track would be turned away.
        writing_.remove(mark);
        throw;
    }
    writing_.remove(mark);
    if (name) sent_.insert(track.id, *name);
    co_return name;
}

// A path already being written gives true at once, without waiting for that write.
QCoro::Task<bool> SrtLyricsFiles::write(QString path, QString text) {
    if (writing_.contains(path)) co_return true;
    writing_.insert(path);
    const QByteArray bytes = text.toUtf8();
    const quint32 number = QRandomGenerator::global()->generate();
    std::function<void()> work = [path, bytes, number] { writeOnce(path, bytes, number); }; // named: see JsonAnswer
    bool written = true;
    try {
        co_await ks::runOnNewThread<void>(std::move(work));
    } catch (const FileSystemFailure& failure) {
        ks::debugLog(failure.message());
        written = false;
    } catch (...) {
        writing_.remove(path);
        throw;
    }
    writing_.remove(path);
    co_return written;
}

} // namespace app

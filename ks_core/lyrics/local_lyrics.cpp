/*
 * Finds the lyrics of a local audio file, either in a sidecar file beside it or in its own tag,
 * and shares reads that are under way. A request goes through the shared LyricsReads, which hands
 * out a matching pending future or starts readLyrics on a new thread. That function weighs sidecar
 * against tag, and both texts pass through parseLyrics. The table of pending reads belongs to the
 * requesting thread; the worker touches only its own copy of the path.
 */
#include "ks_core/lyrics/local_lyrics.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/bounded_tag_file.h"
#include "ks_core/tags/taglib_text.h"
#include "ks_core/lyrics/lrc.h"
#include "ks_core/base/worker_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>

#include <taglib/tpropertymap.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ks {
namespace {

// Probed in this order, so the lower-case spelling wins where a folder holds both.
const QStringList sidecarExtensions{QStringLiteral(".lrc"), QStringLiteral(".LRC")};

// The path without its last extension; a name that only begins with a dot has none.
QString withoutExtension(const QString& path) {
    // The dot must lie at least one character past the last separator. In "/a.b/song" the dot (2)
    // comes before the separator (4), and in "/m/.lrc" the dot (3) directly follows it (2), so
    // both paths stay whole. With no dot at all, -1 fails the test too.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return dot > separator + 1 ? path.left(dot) : path;
}

// The dot is included, as in ".lrc"; the result is empty when withoutExtension removes nothing.
QString extensionOf(const QString& name) { return name.mid(withoutExtension(name).size()); }

[[noreturn]] void trackIsGone(const QString& path) {
    throw Error(QStringLiteral("The track is gone: %1").arg(path));
}

// The unsynchronised lyrics text of the file's tag, or nothing. The tag is read with the same bound
// on compressed frames as the rest of the tags.
std::optional<QString> embeddedText(const QString& path) {
    const BoundedTagFile opened = BoundedTagFile::open(path, false);
    const TagLib::File* file = opened.file();
    if (!file || !file->isValid()) {
        // Tells a vanished file, which is an error, from one whose tag cannot be read, which
        // merely has no embedded lyrics.
        if (!QFileInfo::exists(path)) trackIsGone(path);
        return std::nullopt;
    }
    const TagLib::PropertyMap properties = opened.properties();
    for (const char* key : {"LYRICS", "UNSYNCEDLYRICS"}) {
        const auto found = properties.find(key);
        if (found != properties.end() && !found->second.isEmpty()) return fromTagLib(found->second.front());
    }
    // An ID3v2 lyrics frame with a description comes as "LYRICS:<description>".
    for (const auto& [key, values] : properties) {
        if (key.startsWith("LYRICS:") && !values.isEmpty()) return fromTagLib(values.front());
    }
    return std::nullopt;
}

std::optional<Lyrics> embeddedLyrics(const QString& path) {
    const auto text = embeddedText(path);
    if (!text || text->isEmpty()) return std::nullopt;
    return parseLyrics(*text, LyricsSource::embedded);
}

std::optional<Lyrics> sidecarLyrics(const QString& audioFile) {
    const auto sidecar = sidecarFile(audioFile);
    if (!sidecar) return std::nullopt;
    QFile file(*sidecar);
    // A sidecar that exists but cannot be opened fails the whole read; readLyrics does not fall
    // back to the tag then.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The lyrics file %1 could not be read: %2.").arg(*sidecar, file.errorString()));
    return parseLyrics(decodeLyricsBytes(file.readAll()), LyricsSource::sidecar);
}

QStringList plainFileNamesIn(const QString& folder) {
    namespace fs = std::filesystem;
    // A failure to open the folder or to step through it leaves this set and ends the loop, so a
    // partial list is not returned. A failed status of one entry only skips that entry, because
    // the next increment overwrites the code.
    std::error_code error;
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder).toStdString()), error);
    QStringList names;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        // Does not follow links, so a linked sidecar is found only by the direct probes in
        // sidecarFile.
        const auto status = entries->symlink_status(error);
        if (!error && fs::is_regular_file(status))
            names.append(QFile::decodeName(QByteArray::fromStdString(entries->path().filename().string())));
    }
    if (error)
        throw Error(QStringLiteral("The folder %1 could not be listed: %2.")
                        .arg(folder, QString::fromLocal8Bit(error.message().c_str())));
    return names;
}

} // namespace

LyricsReads::LyricsReads(Reader reader, QObject* parent) : QObject(parent), reader_(std::move(reader)) {}

PendingLyrics LyricsReads::read(const QString& path, qint64 revision) {
    const Key key{path, revision};
    if (const auto found = reading_.constFind(key); found != reading_.constEnd()) return found->read;
    // Tells apart successive reads under one key. If read 0 is forgotten and read 1 takes its
    // place, the end of read 0 finds id 1 in the table and leaves that entry alone.
    const quint64 id = nextId_++;
    const PendingLyrics pending = reader_(path);
    reading_.insert(key, {pending, id});
    auto* watcher = new QFutureWatcher<std::optional<Lyrics>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, key, id, watcher] {
        const auto found = reading_.constFind(key);
        if (found != reading_.constEnd() && found->id == id) reading_.erase(found);
        watcher->deleteLater();
    });
    // Set after the connection is made, so that the finished signal of a future that is already
    // done is not missed.
    watcher->setFuture(pending);
    return pending;
}

void LyricsReads::forget(const QString& path) {
    // Every revision of every matching file is dropped: "/m/Song.lrc" and "/m/song.flac" both
    // reduce to "/m/song".
    const QString stem = withoutExtension(path).toLower();
    reading_.removeIf([&](const auto& entry) { return withoutExtension(entry.key().first).toLower() == stem; });
}

LyricsReads& LyricsReads::shared() {
    // Lives as long as the process.
    static auto* reads = new LyricsReads(defaultLyricsReader);
    return *reads;
}

PendingLyrics readLyricsInBackground(const QString& path, qint64 revision) {
    return LyricsReads::shared().read(path, revision);
}

PendingLyrics defaultLyricsReader(const QString& path) {
    // The path is captured by value because the thread can outlive the caller's string.
    return runOnNewThread<std::optional<Lyrics>>([path] { return readLyrics(path); });
}

std::optional<Lyrics> readLyrics(const QString& path) {
    if (!QFileInfo::exists(path)) trackIsGone(path);
    const auto sidecar = sidecarLyrics(path);
    // Returning here spares opening the tag, since nothing in it could outrank a synced sidecar.
    if (sidecar && sidecar->synced) return sidecar;
    const auto embedded = embeddedLyrics(path);
    // Without usable sidecar lyrics the embedded result stands as it is, plain or absent. A plain
    // sidecar gives way only to synced embedded lyrics.
    if (!sidecar || (embedded && embedded->synced)) return embedded;
    return sidecar;
}

std::optional<QString> sidecarFile(const QString& audioFile) {
    const QString base = withoutExtension(audioFile);
    // These two probes settle the usual spellings without listing the folder; the listing below
    // catches others, such as "song.Lrc".
    for (const QString& extension : sidecarExtensions) {
        if (QFileInfo(base + extension).isFile()) return base + extension;
    }
    const QFileInfo audio(audioFile);
    const auto name = sidecarNameAmong(audio.fileName(), plainFileNamesIn(audio.path()));
    if (!name) return std::nullopt;
    return audio.dir().filePath(*name);
}

std::optional<QString> sidecarNameAmong(const QString& audioName, const QStringList& names) {
    const QString audioBase = withoutExtension(audioName);
    struct Candidate {
        int rank;
        QString name;
    };
    QList<Candidate> candidates;
    for (const QString& name : names) {
        const QString extension = extensionOf(name);
        const QString base = withoutExtension(name);
        if (extension.toLower() != QLatin1String(".lrc") || base.toLower() != audioBase.toLower()) continue;
        // Lower is better, and the 3 added for a differently spelled base outweighs any extension.
        // For "Song.mp3", "Song.lrc" ranks 0, "Song.LRC" 1, "Song.Lrc" 2 and "song.lrc" 3.
        int rank = extension == QLatin1String(".lrc") ? 0 : extension == QLatin1String(".LRC") ? 1 : 2;
        if (base != audioBase) rank += 3;
        candidates.append({rank, name});
    }
    if (candidates.isEmpty()) return std::nullopt;
    const auto best = std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // The name breaks ties, so the choice does not depend on the order in which the folder was
        // listed.
        return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
    });
    return best->name;
}

void forgetLyricsReads(const QString& path) { LyricsReads::shared().forget(path); }

// Looks at the tag alone; a sidecar has no influence on the answer.
bool embeddedLyricsAreSynced(const QString& path) {
    try {
        const auto lyrics = embeddedLyrics(path);
        return lyrics && lyrics->synced;
    } catch (const Error&) {
        return false; // the file is gone
    }
}

} // namespace ks

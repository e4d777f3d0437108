/*
 * Chooses between a sidecar beside the audio file and the store for lyrics the user adds, and
 * undoes that choice on removal. add() checks the tags, plans a sidecar and writes it, and falls
 * back to the store when one of these steps rules the sidecar out. A written sidecar is recorded
 * in the store with its fingerprint, which written() later compares with the file on disk;
 * canRemove() and remove() rely on that match before they touch the file.
 */
#include "app/core/lyrics/user_lyrics.h"

#include "app/core/lyrics/tagged_id.h"
#include "ks_core/lyrics/lrc.h"

#include <QFileInfo>

namespace app {
namespace {

QString pathWithoutExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = path.lastIndexOf(QLatin1Char('/'));
    return dot > separator + 1 ? path.left(dot) : path;
}

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

QStringList fileNamesOf(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) names.append(fileNameOf(path));
    return names;
}

} // namespace

UserLyrics::UserLyrics(UserLyricsStore& store, SidecarFiles& files) : store_(store), files_(files) {}

std::optional<QString> UserLyrics::audioOf(const ks::Track& track) {
    if (tagOfId(track.id) != localFoldersTag || track.mediaKey.isEmpty()) return std::nullopt;
    return track.mediaKey;
}

// Built from the audio file's name without a look at the disk: "/m/song.flac" gives "song.lrc".
std::optional<QString> UserLyrics::sidecarNameOf(const ks::Track& track) {
    const auto audio = audioOf(track);
    if (!audio) return std::nullopt;
    return pathWithoutExtension(fileNameOf(*audio)) + QStringLiteral(".lrc");
}

QCoro::Task<std::optional<ks::Lyrics>> UserLyrics::lyrics(LyricsKey key) {
    const auto entry = co_await store_.read(std::move(key));
    if (!entry) co_return std::nullopt;
    co_return ks::parseLyrics(entry->text, ks::LyricsSource::user);
}

QCoro::Task<std::optional<AddedLyrics>> UserLyrics::add(LyricsKey key, ks::Track track, QString text,
                                                        UserLyricsFrom from, ConfirmReplace replace) {
    co_await store_.load(); // nothing is written when the lyrics file cannot be read
    AddedTo target = AddedTo::device;
    if (const auto audio = audioOf(track)) {
        const Tags checked = co_await tags(*audio, text);
        if (checked == Tags::outranked) {
            target = AddedTo::outranked;
        } else if (checked == Tags::unreadable) {
            target = AddedTo::tagsUnreadable;
        } else {
            const auto planned = co_await plan(*audio, std::move(replace));
            // No plan at all means the user declined, so nothing is written anywhere; a plan
            // without a path means planning failed and the store takes the lyrics.
            if (!planned) co_return std::nullopt;
            // Set before the attempt, so that it stands when there is no path or the write fails.
            target = AddedTo::unwritable;
            if (planned->path && co_await writeBeside(key, *audio, *planned, text))
                co_return AddedLyrics{AddedTo::folder, fileNameOf(*planned->path), planned->shared};
        }
    }
    co_await store_.write(key, text, from);
    co_return AddedLyrics{target, std::nullopt, {}};
}

QCoro::Task<UserLyrics::Tags> UserLyrics::tags(QString audioPath, QString text) {
    const auto parsed = ks::parseLyrics(text, ks::LyricsSource::user);
    // Only plain lyrics can be outranked by synced tags, so synced or unparsable text skips
    // reading the audio file.
    if (!parsed || parsed->synced) co_return Tags::fine;
    try {
        co_return (co_await files_.syncedTags(audioPath)) ? Tags::outranked : Tags::fine;
    } catch (...) {
        co_return Tags::unreadable;
    }
}

QCoro::Task<std::optional<UserLyrics::Plan>> UserLyrics::plan(QString audioPath, ConfirmReplace replace) {
    Plan plan;
    std::optional<QString> existing;
    try {
        existing = co_await files_.find(audioPath);
        // An existing sidecar keeps its own path; a new one takes the audio file's name with
        // ".lrc".
        plan.path = existing ? *existing : pathWithoutExtension(audioPath) + QStringLiteral(".lrc");
        plan.shared = co_await files_.siblings(audioPath);
        const QStringList recorded = co_await store_.audioFor(*plan.path);
        // Audio files the store has recorded for this sidecar count as sharing it even when the
        // folder listing did not name them. They are also kept separately, because writeBeside()
        // clears their records.
        for (const QString& user : recorded) {
            if (user == audioPath) continue;
            plan.storeUsers.append(user);
            if (!plan.shared.contains(user)) plan.shared.append(user);
        }
    } catch (const FileSystemError&) {
        co_return Plan{};
    }
    // The question is asked only when a sidecar exists, and an empty callback counts as a refusal.
    if (existing && !(replace && co_await replace(fileNameOf(*existing), fileNamesOf(plan.shared))))
        co_return std::nullopt;
    co_return plan;
}

// The sidecar is written before the store forgets the lyrics it holds for the track, so that the
// lyrics are on disk in one place or the other at every moment.
QCoro::Task<bool> UserLyrics::writeBeside(LyricsKey key, QString audioPath, Plan plan, QString text) {
    const QByteArray bytes = text.toUtf8();
    try {
        co_await files_.write(*plan.path, bytes);
    } catch (const FileSystemError&) {
        co_return false;
    }
    // One update carries all the changes, so they are saved together or rolled back together. The
    // fingerprint is taken from the very bytes written, which is what written() later compares.
    UserLyricsStore::Changes changes;
    changes.lyrics.append({key, std::nullopt});
    changes.sidecars.append({audioPath, SidecarRecord{*plan.path, fingerprintOf(bytes)}});
    for (const QString& user : plan.storeUsers) changes.sidecars.append({user, std::nullopt});
    co_await store_.update(std::move(changes));
    co_return true;
}

// Gives the record only while the file still has the recorded fingerprint. A sidecar edited since,
// or one that cannot be read, gives none and so is not deleted.
QCoro::Task<std::optional<SidecarRecord>> UserLyrics::written(ks::Track track) {
    const auto audio = audioOf(track);
    if (!audio) co_return std::nullopt;
    const auto record = co_await store_.sidecar(*audio);
    if (!record) co_return std::nullopt;
    try {
        const auto print = co_await files_.fingerprint(record->path);
        if (print && *print == record->print) co_return record;
    } catch (const FileSystemError&) {
    }
    co_return std::nullopt;
}

// None means the folder could not be listed, while an empty list means no other audio file reads
// the sidecar; only the latter permits deletion.
QCoro::Task<std::optional<QStringList>> UserLyrics::siblingsOf(QString audioPath) {
    try {
        co_return co_await files_.siblings(audioPath);
    } catch (const FileSystemError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> UserLyrics::canRemove(LyricsKey key, ks::Track track) {
    if (co_await store_.read(key)) co_return true;
    const auto audio = audioOf(track);
    if (!audio || !(co_await written(track))) co_return false;
    const auto others = co_await siblingsOf(*audio);
    co_return others && others->isEmpty();
}

QCoro::Task<RemovedLyrics> UserLyrics::remove(LyricsKey key, ks::Track track) {
    RemovedLyrics result;
    result.removed = co_await store_.remove(key);
    const auto audio = audioOf(track);
    if (!audio) co_return result;
    const auto record = co_await written(track);
    if (!record) {
        co_await store_.setSidecar(*audio); // a record left, if any, no longer describes the file
        co_return result;
    }
    const auto others = co_await siblingsOf(*audio);
    const QString name = fileNameOf(record->path);
    // The record stays in this case, so a later removal can still recognise the sidecar and try
    // again.
    if (!others) {
        result.leftInPlace = name;
        co_return result;
    }
    if (others->isEmpty()) {
        // The file goes before its record: if deleting throws, the record is still there for
        // another attempt.
        co_await files_.remove(record->path);
        result.removed = true;
    }
    // The record is dropped even when a shared sidecar stays, so the program no longer treats that
    // file as its own for this track.
    co_await store_.setSidecar(*audio);
    if (!others->isEmpty()) result.keptSidecar = name;
    result.keptFor = fileNamesOf(*others);
    result.sharedPaths = *others;
    co_return result;
}

} // namespace app

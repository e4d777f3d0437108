#pragma once

#include "ks_core/models/lyrics.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ks {

// A read of lyrics going on in the background; several callers may wait for the same one.
using PendingLyrics = QFuture<std::optional<Lyrics>>;

// The reads of lyrics in flight, by audio file and revision, so that callers asking for the same
// file at the same time share one read. Entries go when their read ends. Used on one thread only.
class LyricsReads : public QObject {
public:
    using Reader = std::function<PendingLyrics(const QString& path)>;

    explicit LyricsReads(Reader reader, QObject* parent = nullptr);

    // The pending read of (path, revision), started when there is none.
    PendingLyrics read(const QString& path, qint64 revision);

    // Drops the pending reads that a change of the sidecar at `path` makes stale: those of every
    // file with the same path once the last extension is taken off, compared without case. The
    // reads run on; the next request starts a fresh one.
    void forget(const QString& path);

    int pendingCount() const { return int(reading_.size()); }

    // The process's reads, over `defaultLyricsReader`.
    static LyricsReads& shared();

private:
    struct Entry {
        PendingLyrics read;
        quint64 id;
    };
    using Key = QPair<QString, qint64>;

    Reader reader_;
    QHash<Key, Entry> reading_;
    quint64 nextId_ = 0;
};

// The lyrics of the audio file at `path`, read in the background. The revision is a number the
// caller raises when it knows the lyrics changed. Called on the UI thread.
PendingLyrics readLyricsInBackground(const QString& path, qint64 revision = 0);

// Runs readLyrics on a thread of its own.
PendingLyrics defaultLyricsReader(const QString& path);

// The file's lyrics, in this order of preference: synced sidecar, synced embedded, plain sidecar,
// plain embedded. Fails with "The track is gone" when there is no file at `path`. Blocking.
std::optional<Lyrics> readLyrics(const QString& path);

// The sidecar lyrics file of an audio file: "<path without extension>.lrc" or ".LRC", else the
// best match among the files of its folder (sidecarNameAmong). Blocking.
std::optional<QString> sidecarFile(const QString& audioFile);

// The name of the sidecar among the file names of a folder, for the audio file's name: an ".lrc"
// name of the same base, ignoring case, preferring the extension ".lrc", then ".LRC", and the base
// spelled as the audio file's.
std::optional<QString> sidecarNameAmong(const QString& audioName, const QStringList& names);

// Drops the shared pending reads that a new or deleted sidecar at `path` makes stale.
void forgetLyricsReads(const QString& path);

// Whether the lyrics in the file's tag exist and are synced. Blocking.
bool embeddedLyricsAreSynced(const QString& path);

} // namespace ks

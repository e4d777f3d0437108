#pragma once

#include "app/core/artists/artists_index.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QString>

#include <optional>

namespace app {

// Keeps each server source's artists index in a file of its own in one folder, so that the
// combined library has it at hand right after start. The files are a cache: one that is missing,
// unreadable, of another version, of another source or cut short loads as none and the index is
// built again. Reading and writing run on worker threads; the writes of one source run one after
// the other in the order asked, those of different sources independently.
//
// File form (UTF-8, one compact JSON object per line): a header {"version":1,"sourceId",
// "mark"?,"fileRows"?}, one {"album":...} line per album, one {"artist":...} line per artist, and
// the end line {"end":{"albums":n,"artists":m}}.
class ArtistsIndexStore {
public:
    static constexpr int version = 1;

    explicit ArtistsIndexStore(QString folder);

    const QString& folder() const { return folder_; }

    // Completes when this index is on disk; fails when its write fails (the earlier file stays).
    QCoro::Task<void> save(ArtistsIndexPtr index);
    // The source's index as last saved, or none; never fails.
    QCoro::Task<ArtistsIndexPtr> load(QString sourceId);
    // Waits for the source's pending write, then deletes its file; never fails.
    QCoro::Task<void> remove(QString sourceId);

    // The source id with every character outside A-Z, a-z, 0-9, ".", "_" and "-" replaced by "_",
    // "-", the 32-bit FNV-1a hash of its UTF-16 code units in lower-case hex, and ".json". It never
    // holds a folder separator and never is "." or "..", so it always names a file in the folder.
    static QString fileName(const QString& sourceId);
    QString pathOf(const QString& sourceId) const;

    // The file form of an index, and the index a file form gives (none for anything that is not a
    // complete file of that source).
    static QByteArray encode(const ArtistsIndex& index);
    static ArtistsIndexPtr decode(const QByteArray& bytes, const QString& sourceId);
    // The index of the file at `path`, as `decode` gives it from the file's bytes: read in pieces of
    // `pieceSize` bytes, the lines after the header in `parts` parts at once.
    static ArtistsIndexPtr readFile(const QString& path, const QString& sourceId, int parts, qsizetype pieceSize);

private:
    // At the first load, unless a save came first: deletes the ".tmp" files left by cut-off writes.
    void sweep();

    QString folder_;
    QHash<QString, QFuture<void>> writes_;
    bool swept_ = false;
};

} // namespace app

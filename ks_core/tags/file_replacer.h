#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"

#include <QString>

class QIODevice;

#include <array>
#include <functional>

namespace ks {

// The new version of a file could not take the place of the old one. It carries the path and the
// operating system's error code, and whether the error means that another program holds the file.
class ReplaceFailure : public Error {
public:
    ReplaceFailure(const QString& path, int osErrorCode, const QString& reason, bool sharingConflict);

    QString path() const { return path_; }
    int osErrorCode() const { return osErrorCode_; }
    bool isSharingConflict() const { return sharingConflict_; }

private:
    QString path_;
    int osErrorCode_;
    bool sharingConflict_;
};

// Moves the file `from` over `to` in one step; throws a ReplaceFailure.
void moveFileOver(const QString& from, const QString& to);

// Writes a new version of a file beside it and then puts it in the file's place. The move is retried
// while another program holds the file.
class FileReplacer {
public:
    // The waits before each retry of a move that met a sharing conflict.
    static constexpr std::array<qint64, 6> retryWaitsMs{10, 20, 40, 80, 150, 200};

    using Move = std::function<void(const QString& from, const QString& to)>;

    FileReplacer();
    FileReplacer(Move move, Clock& clock);

    // Makes a new empty file with a name of its own beside `target` (an existing file is never
    // overwritten), with the permissions of `target`; has `write` fill it; then moves it over
    // `target` (through a link, over the file it points to). On any failure the new file is removed
    // and `target` is left as it was. New versions that earlier writes of `target` left behind
    // (see removeStaleNewVersion) are removed first.
    void replace(const QString& target, const std::function<void(const QString& newVersion)>& write) const;

private:
    void moveWithRetries(const QString& from, const QString& to) const;

    Move move_;
    Clock* clock_;
};

// The new version FileReplacer writes is named "<file name>.XXXXXX.tmp" (six letters or digits)
// beside the file, and stays locked while the write goes on. A write that was killed midway leaves
// it behind: a full copy of the file.
//
// Removes the file at `path` when it is such a leftover: its name has that form, the file it was
// to replace is there beside it, no write holds its lock, and it was last changed more than a
// minute ago (so that another program's temporary file being written is never taken). Whether it
// was removed. Cheap for every other name: a scan calls it for each file of the folders it walks.
bool removeStaleNewVersion(const QString& path);

// Removes the leftovers of earlier writes of `target` beside it.
void removeStaleNewVersionsOf(const QString& target);

// Copies the rest of `from`, from its current position, to `to`; throws an Error naming `path`.
void copyRemainingBytes(QIODevice& from, QIODevice& to, const QString& path);

// Whether a failure to write `path` means that another program holds the file, so that a later try
// may succeed: a sharing conflict of the move, on a file that exists and is not read-only.
bool fileInUse(const std::exception& error, const QString& path);

} // namespace ks

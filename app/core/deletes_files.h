#pragma once

#include "app/core/shared_outcome.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace app {

// What a call to delete files did: the ids it took, a failure known at once, and the first
// failure that comes after the call (a file that could not be deleted after all and is back).
struct FilesDeleted {
    using LateFailure = SharedOutcome<std::optional<QString>>;

    QStringList ids;
    std::optional<QString> firstFailure;
    // Finishes with the first late failure, or with nothing once every file is gone or put back.
    std::shared_ptr<LateFailure> lateFailure;
};

// What putting deleted files back did: how many could not be put back, and why.
struct FilesRestored {
    qint64 notRestored = 0;
    std::optional<QString> failure;

    friend bool operator==(const FilesRestored&, const FilesRestored&) = default;
};

// A source that can delete the files of its tracks. The library screens call it on the track's
// own source after the user confirmed, with an undo window, and offer the undo for that long.
class DeletesFiles {
public:
    virtual ~DeletesFiles() = default;

    virtual bool canDeleteFile(const ks::Track& track) const = 0;
    virtual QCoro::Task<FilesDeleted> deleteFiles(QStringList ids, ks::Duration undoWindow) = 0;
    virtual QCoro::Task<FilesRestored> restoreFiles(QStringList ids) = 0;
    // Where deleted files go, as the confirmation puts it after "It goes" or "They go".
    virtual QString deletedFilesGo() const = 0;
};

} // namespace app

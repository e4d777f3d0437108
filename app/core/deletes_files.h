#pragma once

#include "app/core/lyrics/shared_task.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace ks {
struct Track;
}

namespace app {

// What a delete of files did: the ids now deleted, the first failure, and the first failure that
// comes later, once every file of the delete is finished or put back.
struct FilesDeleted {
    QStringList ids;
    std::optional<QString> error;
    std::shared_ptr<SharedTask<std::optional<QString>>> later;
};

// A source that can delete the files of its tracks, with undo for a short while.
class DeletesFiles {
public:
    virtual ~DeletesFiles() = default;

    virtual bool canDeleteFile(const ks::Track& track) const = 0;
    // `undo` is the undo window the screens show; a source may hold the files a little longer.
    virtual QCoro::Task<FilesDeleted> deleteFiles(QStringList ids, qint64 undoMs) = 0;
    // The number of files not put back and the first failure.
    virtual QCoro::Task<std::pair<qint64, std::optional<QString>>> restoreFiles(QStringList ids) = 0;
    // Where deleted files go, for the delete confirmation: "to the Trash".
    virtual QString deletedFilesGo() const = 0;
};

} // namespace app

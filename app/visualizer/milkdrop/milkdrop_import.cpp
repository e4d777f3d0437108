// Importing presets, folders of them and their textures into the presets folder.
#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "app/visualizer/milkdrop/preset_folder_files.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace app {
namespace {

const QStringList textureFileExtensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                    QStringLiteral(".bmp"), QStringLiteral(".tga"), QStringLiteral(".dds")};

bool isPresetFile(const QString& path) {
    return path.endsWith(QLatin1String(".milk"), Qt::CaseInsensitive);
}

bool isTextureFile(const QString& path) {
    const QString lower = path.toLower();
    return std::any_of(textureFileExtensions.cbegin(), textureFileExtensions.cend(), [&](const QString& e) { return lower.endsWith(e); });
}

// One file to copy and where it goes, as parts inside the presets folder.
struct PresetCopy {
    QString source;
    QStringList target;
};

struct ImportGathered {
    QList<PresetCopy> presets;
    QList<PresetCopy> textures;
    int already = 0;
};

// Sorts the files of the paths into presets and textures; files given from inside the presets
// folder count as there already. Runs on a worker.
ImportGathered gatherImport(const QStringList& paths, const QString& folder) {
    ImportGathered gathered;
    const PresetFolderFiles files(folder);
    const auto take = [&](const QString& source, QStringList target) {
        if (isPresetFile(source)) gathered.presets.append({source, std::move(target)});
        else if (isTextureFile(source))
            gathered.textures.append({source, {QLatin1String(MilkdropPresets::texturesName), QFileInfo(source).fileName()}});
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const bool inside = files.isInside(path);
        if (info.isDir()) {
            const QDir listed(path);
            const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
            QDirIterator it(path, QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (inside) {
                    if (isPresetFile(file)) ++gathered.already;
                    continue;
                }
                take(file, QStringList{name} + listed.relativeFilePath(file).split(QLatin1Char('/')));
            }
        } else if (info.exists()) {
            // A file, or a pipe or device under a preset's name: the copy refuses what is not a
            // regular file without opening it, and counts it as not copied.
            if (inside) {
                if (isPresetFile(path)) ++gathered.already;
                continue;
            }
            take(path, {info.fileName()});
        }
    }
    return gathered;
}

struct PresetCopied {
    PresetFolderFiles::Outcome outcome = PresetFolderFiles::Outcome::written;
    QString error; // a failure of the file system
};

PresetCopied copyPresetFile(const QString& folder, const PresetCopy& copy) {
    try {
        return {PresetFolderFiles(folder).copy(copy.source, copy.target), {}};
    } catch (const ks::Error& failure) {
        return {PresetFolderFiles::Outcome::outside, failure.message()};
    }
}

} // namespace

QCoro::Task<MilkdropImport> MilkdropPresets::import(QStringList paths, std::function<void(int, int)> progress) {
    QPointer<MilkdropPresets> self(this);
    co_await load();
    if (!self || !folder_) co_return MilkdropImport{};
    const QString folder = *folder_;

    QFuture<ImportGathered> gathering = QtConcurrent::run([paths, folder] { return gatherImport(paths, folder); });
    const ImportGathered gathered = co_await gathering;
    if (!self) co_return MilkdropImport{};

    MilkdropImport result{0, gathered.already, 0};
    // Copies a list 16 at a time; each batch ends before the next starts.
    const auto copyAll = [&](const QList<PresetCopy>& list, bool counted) -> QCoro::Task<void> {
        for (qsizetype start = 0; start < list.size(); start += copyBatch) {
            QList<QFuture<PresetCopied>> batch;
            for (qsizetype i = start; i < std::min(list.size(), start + copyBatch); ++i) {
                const PresetCopy copy = list.at(i);
                batch.append(QtConcurrent::run([folder, copy] { return copyPresetFile(folder, copy); }));
            }
            for (qsizetype i = 0; i < batch.size(); ++i) {
                const PresetCopied copied = co_await batch[i];
                if (!copied.error.isEmpty()) {
                    ks::debugLog(QStringLiteral("milkdrop import: ") + copied.error);
                    if (counted) ++result.failedCopies;
                } else if (copied.outcome == PresetFolderFiles::Outcome::existed) {
                    if (counted) ++result.already;
                } else if (copied.outcome == PresetFolderFiles::Outcome::written) {
                    if (counted) ++result.saved;
                } else {
                    ks::debugLog(QStringLiteral("milkdrop import: \"%1\" would lead outside the presets folder").arg(list.at(start + i).source));
                    if (counted) ++result.failedCopies;
                }
            }
            if (!self) co_return;
            if (counted && progress) progress(int(std::min(start + copyBatch, list.size())), int(list.size()));
        }
    };

    std::exception_ptr failure;
    try {
        if (progress) progress(0, int(gathered.presets.size()));
        auto presets = copyAll(gathered.presets, true);
        co_await presets;
        if (!self) co_return MilkdropImport{};
        auto textures = copyAll(gathered.textures, false);
        co_await textures;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return MilkdropImport{};
    // Files may have been copied before a failure: the library shows them either way.
    scanStarted_ = false;
    scanDone_ = false;
    co_await load();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

} // namespace app

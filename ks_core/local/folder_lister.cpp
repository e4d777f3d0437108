/*
 * Answers folder listings and single-path queries straight from the file system through Qt, behind
 * one shared object that holds no state. Both queries classify what they find with the same
 * helper, so they agree on the kind of a path.
 */
#include "ks_core/local/folder_lister.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace ks {
namespace {

// The link test comes first because isDir and isFile follow links: a link to a folder would
// otherwise come out as Folder.
FolderLister::Kind kindOf(const QFileInfo& info) {
    if (info.isSymLink()) return FolderLister::Kind::Other;
    if (info.isDir()) return FolderLister::Kind::Folder;
    if (info.isFile()) return FolderLister::Kind::File;
    return FolderLister::Kind::Other;
}

class SystemFolderLister final : public FolderLister {
public:
    std::optional<QList<Entry>> list(const QString& folder) const override {
        const QFileInfo info(folder);
        if (!info.isDir() || !info.isReadable()) return std::nullopt;
        QList<Entry> entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QFileInfo entry = it.nextFileInfo();
            entries.append({entry.fileName(), entry.filePath(), kindOf(entry)});
        }
        return entries;
    }

    std::optional<Status> status(const QString& path) const override {
        const QFileInfo info(path);
        // For a link, exists() asks about its target, so a dangling link is kept only by the
        // second test.
        if (!info.exists() && !info.isSymLink()) return std::nullopt;
        return Status{kindOf(info), info.lastModified().toMSecsSinceEpoch(), info.size()};
    }
};

} // namespace

const FolderLister& FolderLister::system() {
    static const SystemFolderLister lister;
    return lister;
}

} // namespace ks

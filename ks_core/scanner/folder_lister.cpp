#include "ks_core/scanner/folder_lister.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace ks {
namespace {

[[maybe_unused]] FolderLister::Kind kindOf(const QFileInfo& info) {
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
#ifdef Q_OS_UNIX
        // Read by hand: Qt's listing leaves out names that are not valid UTF-8 without a word.
        const QByteArray native = QFile::encodeName(folder);
        DIR* dir = ::opendir(native.constData());
        if (!dir) return std::nullopt;
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        while (const dirent* found = ::readdir(dir)) {
            const QByteArray name(found->d_name);
            if (name == "." || name == "..") continue;
            const QString text = QFile::decodeName(name);
            Entry entry{text, prefix + text};
            entry.nameUnreadable = !QByteArrayView(name).isValidUtf8();
            // The kind the directory gives, where the file system gives one: a status call for
            // every entry would double what a scan of unchanged files asks of the file system.
            if (found->d_type == DT_REG) {
                entry.kind = Kind::File;
            } else if (found->d_type == DT_DIR) {
                entry.kind = Kind::Folder;
            } else if (found->d_type == DT_UNKNOWN) {
                struct stat status {};
                if (::lstat((native + '/' + name).constData(), &status) == 0) {
                    if (S_ISREG(status.st_mode)) entry.kind = Kind::File;
                    else if (S_ISDIR(status.st_mode)) entry.kind = Kind::Folder;
                }
            }
            entries.append(std::move(entry));
        }
        ::closedir(dir);
#else
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QFileInfo entry = it.nextFileInfo();
            entries.append({entry.fileName(), entry.filePath(), kindOf(entry)});
        }
#endif
        return entries;
    }

    std::optional<Status> status(const QString& path) const override {
#ifdef Q_OS_UNIX
        // One lstat: a scan asks this of every file, and unchanged files cost nothing more.
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
        Kind kind = Kind::Other;
        if (S_ISREG(info.st_mode)) kind = Kind::File;
        else if (S_ISDIR(info.st_mode)) kind = Kind::Folder;
        const qint64 seconds = info.st_mtim.tv_sec;
        const qint64 milliseconds = info.st_mtim.tv_nsec / 1'000'000; // tv_nsec is never negative
        return Status{kind, seconds * 1000 + milliseconds, qint64(info.st_size), quint64(info.st_dev)};
#else
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) return std::nullopt;
        return Status{kindOf(info), info.lastModified().toMSecsSinceEpoch(), info.size()};
#endif
    }
};

} // namespace

const FolderLister& FolderLister::system() {
    static const SystemFolderLister lister;
    return lister;
}

} // namespace ks

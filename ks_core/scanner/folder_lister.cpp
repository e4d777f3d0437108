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

#ifdef Q_OS_UNIX
// The entries of the folder at the bytes `native`, each with its path made by `pathOf` from its
// name's text, and its bytes' path when its name cannot be read or `allNative` is set; none when
// the folder cannot be opened. Read by hand: Qt's listing leaves out names that are not valid
// UTF-8 without a word.
template <typename PathOf>
std::optional<QList<FolderLister::Entry>> entriesAt(const QByteArray& native, PathOf pathOf, bool allNative) {
    using Kind = FolderLister::Kind;
    DIR* dir = ::opendir(native.constData());
    if (!dir) return std::nullopt;
    QList<FolderLister::Entry> entries;
    while (const dirent* found = ::readdir(dir)) {
        const QByteArray name(found->d_name);
        if (name == "." || name == "..") continue;
        const QString text = QFile::decodeName(name);
        FolderLister::Entry entry{text, pathOf(text)};
        entry.nameUnreadable = !QByteArrayView(name).isValidUtf8();
        const auto path = [&native, &name] { return native + '/' + name; };
        // The kind the directory gives, where the file system gives one: a status call for
        // every entry would double what a scan of unchanged files asks of the file system.
        if (found->d_type == DT_REG) {
            entry.kind = Kind::File;
        } else if (found->d_type == DT_DIR) {
            entry.kind = Kind::Folder;
        } else if (found->d_type == DT_UNKNOWN) {
            struct stat status {};
            if (::lstat(path().constData(), &status) == 0) {
                if (S_ISREG(status.st_mode)) entry.kind = Kind::File;
                else if (S_ISDIR(status.st_mode)) entry.kind = Kind::Folder;
            }
        }
        if (entry.nameUnreadable || allNative) entry.nativePath = path();
        entries.append(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}
#endif

class SystemFolderLister final : public FolderLister {
public:
    std::optional<QList<Entry>> list(const QString& folder) const override {
        const QFileInfo info(folder);
        if (!info.isDir() || !info.isReadable()) return std::nullopt;
#ifdef Q_OS_UNIX
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        return entriesAt(QFile::encodeName(folder), [&prefix](const QString& name) { return prefix + name; }, false);
#else
        QList<Entry> entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QFileInfo entry = it.nextFileInfo();
            entries.append({entry.fileName(), entry.filePath(), kindOf(entry)});
        }
        return entries;
#endif
    }

    std::optional<QList<Entry>> listNative(const QByteArray& folder) const override {
#ifdef Q_OS_UNIX
        // No text path: below a name that cannot be read, none would reach the entry.
        return entriesAt(folder, [](const QString&) { return QString(); }, true);
#else
        return FolderLister::listNative(folder);
#endif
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

std::optional<QList<FolderLister::Entry>> FolderLister::listNative(const QByteArray&) const { return std::nullopt; }

const FolderLister& FolderLister::system() {
    static const SystemFolderLister lister;
    return lister;
}

} // namespace ks

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace ks {

// What the folder scan asks of the file system: folder listings and file status, neither
// following links. Tests hand the scanner their own (a folder that cannot be listed, say, which
// file permissions cannot make when the tests run as root).
class FolderLister {
public:
    enum class Kind { File, Folder, Other }; // Other: links, devices, sockets and the like

    struct Entry {
        QString name;
        QString path;
        Kind kind = Kind::Other;
        // The name is not valid in the file system's encoding (not UTF-8): `path` cannot reach it.
        bool nameUnreadable = false;
        // The path as the file system's bytes, which do reach it: set for an entry whose name is
        // unreadable, and for every entry that listNative gives.
        QByteArray nativePath;
    };

    struct Status {
        Kind kind = Kind::Other;
        qint64 modifiedMs = 0; // whole milliseconds since the epoch, rounded down
        qint64 size = 0;       // bytes
        quint64 device = 0;    // the file system it lies on
    };

    virtual ~FolderLister() = default;

    // The folder's entries, or none when it cannot be listed. Safe to call from any thread.
    virtual std::optional<QList<Entry>> list(const QString& folder) const = 0;
    // The status of what stands at the path, or none when nothing does.
    virtual std::optional<Status> status(const QString& path) const = 0;
    // The entries of a folder named by the file system's bytes, such as one whose name cannot be
    // read; none when it cannot be listed, and none from a lister that cannot list by bytes.
    virtual std::optional<QList<Entry>> listNative(const QByteArray& folder) const;

    // The real file system.
    static const FolderLister& system();
};

} // namespace ks

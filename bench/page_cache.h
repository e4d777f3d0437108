#pragma once

// Cold reads for the benchmarks: a file's pages dropped from the page cache, so that the next read
// of it comes from the disk, as after a restart. Only this process's own files are dropped, not
// the whole cache of a machine that others share.
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace ksbench {

// Written pages are put on the disk first (fdatasync): only clean pages can be dropped.
inline void evictFromPageCache(const QStringList& files) {
    for (const QString& path : files) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Every file below the folder, at any depth.
inline QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    return files;
}

} // namespace ksbench

#include "aulo_mevik/queue_list.h"

#include <QDir>
#include <QStandardPaths>

namespace aulo {

QString QueueList::folder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

std::unique_ptr<QTemporaryFile> QueueList::write(const QStringList& uris) {
    auto file = std::make_unique<QTemporaryFile>(QDir(folder()).filePath(QStringLiteral("kestrand-queue-XXXXXX.txt")));
    // QTemporaryFile makes the file for its owner alone; say so, whatever the process's umask.
    if (!file->open() || !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return nullptr;
    QByteArray lines;
    for (const auto& uri : uris) lines += uri.toUtf8() + '\n';
    if (file->write(lines) != lines.size() || !file->flush()) return nullptr;
    return file;
}

} // namespace aulo

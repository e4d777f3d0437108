#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace ksfuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input written to a file of this process under the temporary folder, for parsers that read
// files; the name ends in `extension`.
inline QString inputFile(const QByteArray& bytes, const QString& extension) {
    const QString path =
        QDir::temp().filePath(QStringLiteral("ks-fuzz-%1%2").arg(QString::number(::getpid()), extension));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) abort();
    return path;
}

} // namespace ksfuzz

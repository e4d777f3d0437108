#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace kstest {

// The names of the files in a folder, hidden ones included, in name order.
inline QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The bytes of a file, or "<missing>" when it cannot be read.
inline QByteArray bytesOfFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes a file whole; a failure fails the calling test.
inline void writeBytesToFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "could not write " << path.toStdString();
}

// The bytes of a WAV (little-endian sizes) or AIFF (big-endian) file with a chunk added at its end
// and the size of its outer chunk set anew.
inline QByteArray withChunk(QByteArray file, const QByteArray& id, const QByteArray& data, bool bigEndian) {
    const auto sizeBytes = [&](quint32 size) {
        QByteArray bytes(4, '\0');
        if (bigEndian) qToBigEndian(size, bytes.data());
        else qToLittleEndian(size, bytes.data());
        return bytes;
    };
    file += id + sizeBytes(quint32(data.size())) + data;
    if (data.size() % 2) file += '\0';
    file.replace(4, 4, sizeBytes(quint32(file.size() - 8)));
    return file;
}

} // namespace kstest

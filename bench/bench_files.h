#pragma once

// Whole-file reads and writes for the benchmarks' fixtures; a failure ends the case with the path.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>

namespace ksbench {

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace ksbench

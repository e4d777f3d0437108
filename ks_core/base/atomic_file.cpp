#include "ks_core/base/atomic_file.h"

#include "ks_core/base/error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace ks {
namespace {

QString reasonFromErrno() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void fail(const QString& target, const QString& reason) {
    throw Error(QStringLiteral("Could not write %1: %2.").arg(QFileInfo(target).fileName(), reason));
}

} // namespace

QString temporarySiblingOf(const QString& target) {
    return target + QStringLiteral(".tmp");
}

void writeFileAtomically(const QString& target, const std::function<void(QIODevice& out)>& write) {
    const QString temporary = temporarySiblingOf(target);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(target, file.errorString());
    try {
        write(file);
        if (!file.flush()) fail(target, file.errorString());
        if (::fsync(file.handle()) != 0) fail(target, reasonFromErrno());
        file.close();
        if (file.error() != QFileDevice::NoError) fail(target, file.errorString());
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            fail(target, reasonFromErrno());
    } catch (...) {
        file.close();
        QFile::remove(temporary);
        throw;
    }
}

void writeFileAtomically(const QString& target, const QByteArray& bytes) {
    writeFileAtomically(target, [&](QIODevice& out) {
        if (out.write(bytes) != bytes.size()) fail(target, out.errorString());
    });
}

} // namespace ks

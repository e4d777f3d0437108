#include "platform/linux/share_connection_linux.h"

#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

// The mount table writes a space, tab, newline and backslash in a field as \040, \011, \012, \134.
QString decodeMountField(const QByteArray& field) {
    QByteArray decoded;
    decoded.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                decoded.append(char(code));
                i += 3;
                continue;
            }
        }
        decoded.append(field[i]);
    }
    return QString::fromUtf8(decoded);
}

// \\server\share in one spelling: backslashes, lower case, no trailing separator.
QString comparableShare(QString text) {
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (text.endsWith(QLatin1Char('\\')) && text.size() > 2) text.chop(1);
    return text.toLower();
}

} // namespace

LinuxShareConnection::LinuxShareConnection(QString mountTablePath) : mountTablePath_(std::move(mountTablePath)) {}

int LinuxShareConnection::connect(const QString& share, const QString& /*user*/, const QString& /*password*/) {
    if (isMounted(share)) return share_result::success;
    if (!share.startsWith(QLatin1String("\\\\")) && QFileInfo(share).isDir()) return share_result::success;
    return share_result::badNetName;
}

bool LinuxShareConnection::isMounted(const QString& share) const {
    const QString wanted = comparableShare(share.trimmed());
    if (!wanted.startsWith(QLatin1String("\\\\"))) return false;
    QFile table(mountTablePath_);
    if (!table.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QByteArray source = line.left(line.indexOf(' '));
        if (source.startsWith("//") && comparableShare(decodeMountField(source)) == wanted) return true;
    }
    return false;
}

ShareConnection& ShareConnection::system() {
    static LinuxShareConnection connection;
    return connection;
}

} // namespace platform

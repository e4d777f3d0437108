/*
 * Asks a file manager over D-Bus to show a path and, when that call brings no proper reply, opens
 * a folder through the desktop's URL handler instead.
 */
#include "platform/linux/file_manager_reveal.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

bool FileManagerReveal::askFileManager(const QString& path, bool folder) {
    if (!bus_.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), folder ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"));
    // The interface takes URIs rather than plain paths, then a startup id, which is left empty
    // here.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Blocks the calling thread for up to answerMs; an error or a timeout comes back as a message
    // of another type than ReplyMessage.
    const QDBusMessage answer = bus_.call(call, QDBus::Block, answerMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

bool FileManagerReveal::reveal(const QString& path, bool folder) {
    if (path.isEmpty()) return false;
    if (askFileManager(path, folder)) return true;
    // Only a folder that exists on this computer is opened; the file itself never is.
    const QFileInfo info(path);
    const QString shown = folder ? info.absoluteFilePath() : info.absolutePath();
    if (!QFileInfo(shown).isDir()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(shown));
}

FileReveal& FileReveal::system() {
    static FileManagerReveal reveal(QDBusConnection::sessionBus());
    return reveal;
}

} // namespace platform

// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first,
// and this file is compiled on its own rather than in a batch. A tree without precompiled headers
// includes Qt's before any line of this file, so the keyword is taken back for GLib's.
#ifdef signals
#undef signals
#endif
#include <gio/gio.h>

#include "platform/linux/share_connection_linux.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <memory>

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

// A share path split into its server, share and the folders below: \\server\share\a\b, with
// either kind of slash. Empty when the text names no server and share.
QStringList shareParts(const QString& path) {
    QString text = path.trimmed();
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!text.startsWith(QLatin1String("\\\\"))) return {};
    const QStringList parts = text.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts : QStringList{};
}

// smb://server/share/a/b, each part escaped for a URI.
QByteArray smbUri(const QStringList& parts) {
    QByteArray uri = "smb://" + parts[0].toUtf8();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        char* escaped = g_uri_escape_string(parts[i].toUtf8().constData(), nullptr, false);
        uri += '/';
        uri += escaped;
        g_free(escaped);
    }
    return uri;
}

template <typename T>
struct GUnref {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GHeld = std::unique_ptr<T, GUnref<T>>;

// The mount in progress: the login it answers with, once, and its outcome.
struct Mounting {
    QByteArray user;
    QByteArray domain;
    QByteArray password;
    int asked = 0;
    bool done = false;
    GError* error = nullptr;
};

void askPassword(GMountOperation* operation, const char* /*message*/, const char* /*defaultUser*/,
                 const char* /*defaultDomain*/, GAskPasswordFlags flags, gpointer data) {
    auto* mounting = static_cast<Mounting*>(data);
    // A second question means the first login was refused: that is the answer, not a retry.
    if (++mounting->asked > 1) {
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
        return;
    }
    if (mounting->user.isEmpty()) {
        if (!(flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED)) {
            g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
            return;
        }
        g_mount_operation_set_anonymous(operation, true);
    } else {
        g_mount_operation_set_username(operation, mounting->user.constData());
        if (!mounting->domain.isEmpty()) g_mount_operation_set_domain(operation, mounting->domain.constData());
        g_mount_operation_set_password(operation, mounting->password.constData());
    }
    // The login is the app's to keep, in its own store; the desktop's keyring gets no copy.
    g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
}

void askQuestion(GMountOperation* operation, const char*, const char**, gpointer) {
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

void mounted(GObject* source, GAsyncResult* result, gpointer data) {
    auto* mounting = static_cast<Mounting*>(data);
    g_file_mount_enclosing_volume_finish(G_FILE(source), result, &mounting->error);
    mounting->done = true;
}

int resultOf(const GError* error, bool withLogin) {
    if (!error) return share_result::success;
    if (error->domain != G_IO_ERROR) return share_result::unexpectedNetError;
    switch (error->code) {
    case G_IO_ERROR_ALREADY_MOUNTED:
        return share_result::success;
    case G_IO_ERROR_FAILED_HANDLED:
    case G_IO_ERROR_PERMISSION_DENIED:
        return withLogin ? share_result::logonFailure : share_result::accessDenied;
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_CONNECTION_REFUSED:
        return share_result::badNetPath;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return share_result::networkUnreachable;
    case G_IO_ERROR_TIMED_OUT:
        return share_result::timeout;
    case G_IO_ERROR_NOT_FOUND:
    case G_IO_ERROR_NOT_SUPPORTED: // no GVfs, or no SMB backend for it
        return share_result::badNetName;
    case G_IO_ERROR_FAILED:
        // A server that answers but has no such share: GVfs passes on only the system's text for
        // the missing name, in the same language as this process's own.
        if (error->message && std::strstr(error->message, g_strerror(ENOENT))) return share_result::badNetName;
        return share_result::unexpectedNetError;
    default:
        return share_result::unexpectedNetError;
    }
}

// The local folder GVfs gives a path on a mounted share, or none (not mounted, or no FUSE bridge).
std::optional<QString> gvfsFolderOf(const QStringList& parts) {
    GHeld<GFile> file(g_file_new_for_uri(smbUri(parts).constData()));
    GError* error = nullptr;
    GHeld<GMount> mount(g_file_find_enclosing_mount(file.get(), nullptr, &error));
    g_clear_error(&error);
    if (!mount) return std::nullopt;
    char* path = g_file_get_path(file.get());
    if (!path) return std::nullopt;
    const QString folder = QString::fromUtf8(path);
    g_free(path);
    return folder;
}

} // namespace

LinuxShareConnection::LinuxShareConnection(QString mountTablePath, bool mounts)
    : mountTablePath_(std::move(mountTablePath)), mounts_(mounts) {}

int LinuxShareConnection::connect(const QString& share, const QString& user, const QString& password) {
    const QStringList parts = shareParts(share);
    if (parts.isEmpty()) return QFileInfo(share).isDir() ? share_result::success : share_result::badNetName;
    if (cifsFolderOf(share)) return share_result::success;
    if (!mounts_) return share_result::badNetName;
    const QStringList root{parts[0], parts[1]};
    if (gvfsFolderOf(root)) return share_result::success;

    // GIO's calls answer on the calling thread's own context, which this thread runs until the
    // mount has an outcome.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    Mounting mounting;
    const qsizetype slash = user.indexOf(QLatin1Char('\\'));
    mounting.user = (slash < 0 ? user : user.mid(slash + 1)).toUtf8();
    if (slash > 0) mounting.domain = user.left(slash).toUtf8();
    mounting.password = password.toUtf8();
    {
        GHeld<GFile> file(g_file_new_for_uri(smbUri(root).constData()));
        GHeld<GMountOperation> operation(g_mount_operation_new());
        g_signal_connect(operation.get(), "ask-password", G_CALLBACK(askPassword), &mounting);
        g_signal_connect(operation.get(), "ask-question", G_CALLBACK(askQuestion), &mounting);
        GHeld<GCancellable> cancel(g_cancellable_new());
        g_file_mount_enclosing_volume(file.get(), G_MOUNT_MOUNT_NONE, operation.get(), cancel.get(), mounted, &mounting);
        const QDeadlineTimer deadline(mountTimeoutMs);
        while (!mounting.done && !deadline.hasExpired()) g_main_context_iteration(context, true);
        if (!mounting.done) {
            g_cancellable_cancel(cancel.get());
            while (!mounting.done) g_main_context_iteration(context, true);
            g_clear_error(&mounting.error);
            mounting.error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "timed out");
        }
        g_signal_handlers_disconnect_by_data(operation.get(), &mounting);
    }
    mounting.password.fill('\0');
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    const int result = resultOf(mounting.error, !user.isEmpty());
    g_clear_error(&mounting.error);
    return result;
}

std::optional<QString> LinuxShareConnection::folderOf(const QString& path) {
    const QStringList parts = shareParts(path);
    if (parts.isEmpty()) return path;
    if (auto folder = cifsFolderOf(path)) return folder;
    if (!mounts_) return std::nullopt;
    if (auto folder = gvfsFolderOf(parts)) return folder;
    // A share open to guests is mounted on first use; one that needs a login was mounted when it
    // was connected with it.
    if (connect(QStringLiteral("\\\\") + parts[0] + QLatin1Char('\\') + parts[1], QString(), QString()) != share_result::success)
        return std::nullopt;
    return gvfsFolderOf(parts);
}

// The mount table's CIFS entry that holds the path, and the folder the path is there.
std::optional<QString> LinuxShareConnection::cifsFolderOf(const QString& path) const {
    const QStringList parts = shareParts(path);
    if (parts.isEmpty()) return std::nullopt;
    QFile table(mountTablePath_);
    if (!table.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || !fields[0].startsWith("//")) continue;
        const QStringList mountedParts = shareParts(decodeMountField(fields[0]));
        if (mountedParts.isEmpty() || mountedParts.size() > parts.size()) continue;
        bool holds = true;
        for (qsizetype i = 0; i < mountedParts.size() && holds; ++i)
            holds = mountedParts[i].compare(parts[i], Qt::CaseInsensitive) == 0;
        if (!holds) continue;
        QString folder = decodeMountField(fields[1]);
        for (qsizetype i = mountedParts.size(); i < parts.size(); ++i) folder += QLatin1Char('/') + parts[i];
        return folder;
    }
    return std::nullopt;
}

ShareConnection& ShareConnection::system() {
    static LinuxShareConnection connection;
    return connection;
}

} // namespace platform

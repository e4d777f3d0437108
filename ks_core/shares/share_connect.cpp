/*
 * Runs the platform's share calls through callInOwnThread under a time limit and gives coroutines
 * their outcome. The folder questions fold an exception, a missing answer and a plain no into one
 * negative result. Connecting instead throws a ShareConnectException, with a sentence picked by
 * result code and a flag that tells an unreachable share from a refused one. The short overloads
 * of pathExists and connectShare supply the system's connection and clock to the full ones.
 */
#include "ks_core/shares/share_connect.h"

#include "ks_core/base/own_thread_call.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace ks {
namespace {

constexpr qint64 pathTestTimeoutMs = 30'000;
// The system gives up on a server that does not answer well before this; it only keeps a
// connection that never returns from holding the caller for good.
constexpr qint64 connectTimeoutMs = 120'000;

namespace code = platform::share_result;

bool isUnreachableCode(int result) {
    // A time-out too: a server that never answers was not reached, whatever it would have said.
    constexpr std::array unreachable{code::badNetPath,       code::unexpectedNetError, code::netNameDeleted,
                                     code::badNetName,       code::noNetOrBadPath,     code::noNetwork,
                                     code::networkUnreachable, code::hostUnreachable,  code::timeout};
    return std::find(unreachable.begin(), unreachable.end(), result) != unreachable.end();
}

// The sentence for a result code of the share connection.
QString explain(int result, const QString& share, const QString& user) {
    // Expects the \\server\share form: "\\nas\music" becomes "nas\music", and the server is "nas".
    // Without a further backslash indexOf gives -1, and left(-1) keeps the whole text.
    const QString afterSlashes = share.mid(2);
    const QString server = afterSlashes.left(afterSlashes.indexOf(QLatin1Char('\\')));
    switch (result) {
    case code::accessDenied:
        return user + QStringLiteral(" is not allowed into ") + share;
    case code::badNetPath:
    case code::noNetOrBadPath:
        return QStringLiteral("Can't find the server ") + server;
    case code::badNetName:
        return QStringLiteral("Can't find the share ") + share;
    case code::invalidPassword:
    case code::logonFailure:
        return QStringLiteral("Wrong username or password for ") + share;
    case code::sessionCredentialConflict:
        return QStringLiteral("Windows is already signed in to ") + server +
               QStringLiteral(" with a different login. Use the same login, or sign out of ") + server +
               QStringLiteral(" (restarting Windows does it) and try again.");
    case code::noNetwork:
        return QStringLiteral("There is no network connection");
    case code::passwordExpired:
    case code::passwordMustChange:
        return QStringLiteral("The password for that account has expired");
    case code::accountDisabled:
        return QStringLiteral("That account is disabled");
    case code::accountLockedOut:
        return QStringLiteral("That account is locked");
    // Some codes that count as unreachable, timeout among them, have no sentence of their own and
    // are reported here by number.
    default:
        return QStringLiteral("Windows couldn't connect to ") + share + QStringLiteral(" (error ") +
               QString::number(result) + QStringLiteral(")");
    }
}

} // namespace

ShareConnectException::ShareConnectException(const QString& message, bool unreachable)
    : Error(message), unreachable_(unreachable) {}

std::optional<QString> shareRoot(const QString& path) {
    QString text = path.trimmed();
    // Unified first, so that the prefix test and the split see one kind of slash: "//nas/music/a"
    // ends up as "\\nas\music".
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!text.startsWith(QLatin1String("\\\\"))) return std::nullopt;
    // Doubled and trailing slashes add no parts, so "\\nas\" has just one and gives none.
    const QStringList parts = text.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 2) return std::nullopt;
    return QStringLiteral("\\\\") + parts[0] + QLatin1Char('\\') + parts[1];
}

QCoro::Task<bool> pathExists(const QString& path) {
    return pathExists(path, Clock::system(), [](const QString& folder) {
        // The test runs on the folder where the path is read here; a path without one, or one that
        // leads to a file, gives false.
        const std::optional<QString> local = platform::ShareConnection::system().folderOf(folder);
        return local && QFileInfo(*local).isDir();
    });
}

QCoro::Task<std::optional<QString>> folderOf(const QString& path) {
    try {
        // The call gets its own copy of the path, because it may still be running after the
        // time-out, when the caller's string could be gone.
        auto asking = callInOwnThread<std::optional<QString>>(
            [path] { return platform::ShareConnection::system().folderOf(path); }, Clock::system(), pathTestTimeoutMs);
        const auto answer = co_await std::move(asking);
        // Two layers of optional meet here: the outer is empty when no answer came, the inner when
        // the answer was that there is no folder. Both become none.
        co_return answer.value_or(std::nullopt);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The path and the test are taken by value, so the coroutine keeps them across the await; the
// clock is a reference and must outlive the call.
QCoro::Task<bool> pathExists(QString path, Clock& clock, std::function<bool(const QString&)> folderTest) {
    try {
        auto test = callInOwnThread<bool>([path, folderTest = std::move(folderTest)] { return folderTest(path); },
                                          clock, pathTestTimeoutMs);
        const auto answer = co_await std::move(test);
        co_return answer.value_or(false);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> connectShare(const QString& share, const QString& password, const QString& user) {
    return connectShare(share, password, user, platform::ShareConnection::system(), Clock::system());
}

QCoro::Task<void> connectShare(QString share, QString password, QString user,
                               platform::ShareConnection& connection, Clock& clock) {
    auto connecting = callInOwnThread<int>(
        [&connection, share, user, password] { return connection.connect(share, user, password); }, clock,
        connectTimeoutMs);
    const auto answer = co_await std::move(connecting);
    // A missing answer becomes the time-out code, which isUnreachableCode lists, so the exception
    // then reports unreachable() as true.
    const int result = answer.value_or(code::timeout);
    if (result == code::success) co_return;
    throw ShareConnectException(explain(result, share, user), isUnreachableCode(result));
}

} // namespace ks

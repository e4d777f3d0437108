#pragma once

#include <QString>

#include <optional>

namespace platform {

// Connects a network share (\\server\share) for the current logon, with no drive letter and
// without the system remembering the connection. The answer is a Windows result code: 0 when the
// share is connected, otherwise one of the ERROR_* codes below (or any other the system gives).
// It blocks while the system talks to the server, so callers run it off the UI thread; the
// implementations may be called from any thread.
class ShareConnection {
public:
    virtual ~ShareConnection() = default;

    virtual int connect(const QString& share, const QString& user, const QString& password) = 0;

    // The folder where a path on a share (\\server\share\...) is read on this machine once the
    // share is connected, or none when it is not reachable as a folder; any other path as it is.
    // Blocks as connect does.
    virtual std::optional<QString> folderOf(const QString& path) { return path; }

    // The connection of this machine.
    static ShareConnection& system();
};

// The Windows result codes of a share connection that callers tell apart.
namespace share_result {
inline constexpr int success = 0;
inline constexpr int accessDenied = 5;             // ERROR_ACCESS_DENIED
inline constexpr int badNetPath = 53;              // ERROR_BAD_NETPATH
inline constexpr int netNameDeleted = 64;          // ERROR_NETNAME_DELETED
inline constexpr int unexpectedNetError = 59;      // ERROR_UNEXP_NET_ERR
inline constexpr int badNetName = 67;              // ERROR_BAD_NET_NAME
inline constexpr int invalidPassword = 86;         // ERROR_INVALID_PASSWORD
inline constexpr int noNetOrBadPath = 1203;        // ERROR_NO_NET_OR_BAD_PATH
inline constexpr int sessionCredentialConflict = 1219; // ERROR_SESSION_CREDENTIAL_CONFLICT
inline constexpr int noNetwork = 1222;             // ERROR_NO_NETWORK
inline constexpr int networkUnreachable = 1231;    // ERROR_NETWORK_UNREACHABLE
inline constexpr int hostUnreachable = 1232;       // ERROR_HOST_UNREACHABLE
inline constexpr int logonFailure = 1326;          // ERROR_LOGON_FAILURE
inline constexpr int passwordExpired = 1330;       // ERROR_PASSWORD_EXPIRED
inline constexpr int accountDisabled = 1331;       // ERROR_ACCOUNT_DISABLED
inline constexpr int timeout = 1460;               // ERROR_TIMEOUT
inline constexpr int passwordMustChange = 1907;    // ERROR_PASSWORD_MUST_CHANGE
inline constexpr int accountLockedOut = 1909;      // ERROR_ACCOUNT_LOCKED_OUT
} // namespace share_result

} // namespace platform

#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"
#include "platform/share_connection.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace ks {

// A share connection that failed, with the sentence for the user.
class ShareConnectException : public Error {
public:
    ShareConnectException(const QString& message, bool unreachable);

    // True when the share or the network could not be reached at all, as opposed to a refused or
    // wrong login.
    bool unreachable() const { return unreachable_; }

private:
    bool unreachable_;
};

// The share part (\\server\share) of a share path written with either kind of slash, or none
// when the path does not name a server and a share.
std::optional<QString> shareRoot(const QString& path);

// Whether a folder exists at the path (for a share path, where the share is read here), asked in
// a thread of its own so that a share that does not answer never holds the caller. Any failure,
// and no answer within 30 s, gives false.
QCoro::Task<bool> pathExists(const QString& path);
QCoro::Task<bool> pathExists(QString path, Clock& clock, std::function<bool(const QString&)> folderTest);

// The folder where a path is read on this machine (platform::ShareConnection::folderOf), asked
// in a thread of its own; none when a share path is not reachable as a folder within 30 s.
QCoro::Task<std::optional<QString>> folderOf(const QString& path);

// Connects the share for the current logon, in a thread of its own; fails with
// ShareConnectException, whose message explains the system's result code. No answer within
// 120 s counts as the system's time-out code. The connection must outlive a call that timed out.
QCoro::Task<void> connectShare(const QString& share, const QString& password, const QString& user);
QCoro::Task<void> connectShare(QString share, QString password, QString user,
                               platform::ShareConnection& connection, Clock& clock);

} // namespace ks

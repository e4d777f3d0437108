#pragma once

#include "platform/share_connection.h"

namespace platform {

// This machine has no logon-wide share connections: a share is reached through a folder where it
// is mounted. A share counts as connected when the mount table lists it (//server/share, as
// mount.cifs writes it) or when the text names a folder that exists; otherwise the answer is
// ERROR_BAD_NET_NAME. User and password are not used: the mount carries its own login.
class LinuxShareConnection final : public ShareConnection {
public:
    explicit LinuxShareConnection(QString mountTablePath = QStringLiteral("/proc/self/mounts"));

    int connect(const QString& share, const QString& user, const QString& password) override;

private:
    bool isMounted(const QString& share) const;

    QString mountTablePath_;
};

} // namespace platform

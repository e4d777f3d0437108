#pragma once

#include "platform/share_connection.h"

#include <optional>

namespace platform {

// A share is reached through a folder where it is mounted: a CIFS entry of the mount table
// (//server/share, as mount.cifs writes it), or the desktop's GVfs mount of smb://server/share,
// whose folder the GVfs FUSE bridge gives. Connecting mounts the share through GIO with the login
// given (none for a share open to guests) unless one of the two already holds it; a text that
// names a folder that exists counts as connected as it is.
class LinuxShareConnection final : public ShareConnection {
public:
    // Without `mounts`, only what is mounted already counts (the mount table's tests).
    explicit LinuxShareConnection(QString mountTablePath = QStringLiteral("/proc/self/mounts"), bool mounts = true);

    int connect(const QString& share, const QString& user, const QString& password) override;
    std::optional<QString> folderOf(const QString& path) override;

    // How long a mount may take before it counts as the system's time-out.
    static constexpr int mountTimeoutMs = 60'000;

private:
    std::optional<QString> cifsFolderOf(const QString& path) const;

    QString mountTablePath_;
    bool mounts_;
};

} // namespace platform

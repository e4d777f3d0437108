#pragma once

#include "tests/support/private_session_bus.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kstest {

// A real SMB share for the share tests: Samba's smbd on 127.0.0.1 at a free high port with a
// configuration of its own, serving one folder as "music" to one account (the user this test
// runs as, with a known password; no guests). And the desktop side that mounts it: GVfs's daemon
// and its FUSE bridge on a private session bus, which this process is pointed at, so that GIO
// here mounts through them. Everything it started is stopped, the bridge unmounted and the
// environment given back when it goes.
class SambaShare {
public:
    SambaShare();
    ~SambaShare();
    SambaShare(const SambaShare&) = delete;
    SambaShare& operator=(const SambaShare&) = delete;

    // Empty when the share and the desktop side run, else why not (the test is then skipped).
    QString failure() const { return failure_; }

    // \\127.0.0.1:<port>\music
    QString address() const;
    QString user() const { return user_; }
    static QString password() { return QStringLiteral("cedar-7-lantern"); }
    // The folder the share serves.
    QString folder() const { return dir_.filePath(QStringLiteral("served")); }
    // The folder under which GVfs's bridge shows mounted shares.
    QString bridgeFolder() const;

private:
    QString startSamba();
    QString startGvfs();

    QTemporaryDir dir_;
    // What this process's environment held before it was pointed at the private bus.
    std::optional<QByteArray> busBefore_;
    std::optional<QByteArray> vfsBefore_;
    bool pointed_ = false;
    QString user_;
    quint16 port_ = 0;
    QString failure_;
    std::unique_ptr<QProcess> smbd_;
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<QProcess> gvfsd_;
    std::unique_ptr<QProcess> fuse_;
};

} // namespace kstest

// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first,
// and this file is compiled on its own rather than in a batch. A tree without precompiled headers
// includes Qt's before any line of this file, so the keyword is taken back for GLib's.
#ifdef signals
#undef signals
#endif
#include <gio/gio.h>

#include "tests/support/samba_share.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace kstest {
namespace {

// The markers are filled by startSamba: %1 is the temporary folder, %2 the port and %3 the account
// name. Each chained arg() takes the lowest marker left, so the arguments must come in that order,
// and %1 is replaced everywhere at once. All state folders lie below %1, which keeps smbd's
// databases, locks and sockets apart from those of a Samba installed on the machine.
constexpr const char* smbConf = R"([global]
  server role = standalone server
  smb ports = %2
  interfaces = 127.0.0.1
  bind interfaces only = yes
  private dir = %1/private
  state directory = %1/state
  cache directory = %1/cache
  lock directory = %1/lock
  pid directory = %1/run
  ncalrpc dir = %1/run/ncalrpc
  log file = %1/log/smbd.log
  passdb backend = tdbsam:%1/private/passdb.tdb
  disable spoolss = yes
  load printers = no
  printcap name = /dev/null
  map to guest = never
  server min protocol = SMB2
[music]
  path = %1/served
  read only = no
  valid users = %3
)";

// Takes null, and leaves the pointer null in every case, so it suits a share that came up halfway.
// A running process gets SIGTERM and 5 s to end, then SIGKILL and 3 s more, so that the QProcess
// is not destroyed while its program still runs.
void stopShareProcess(std::unique_ptr<QProcess>& process) {
    if (!process) return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

// Listening on port 0 makes the system choose a free port. The probe closes on return, which
// leaves the number for smbd to bind. 0 stands for failure.
quint16 freeSharePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// Tells whether something accepts a TCP connection within 200 ms; no SMB is spoken. startSamba
// calls it repeatedly.
bool shareAnswers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// Answers an empty string on success, else a sentence that can serve as failure_. The input is
// written before the channel closes, and the close gives the tool an end of file, so a tool that
// reads standard input does not wait for more.
QString runShareTool(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000)) return program + QStringLiteral(" did not start");
    if (!input.isEmpty()) tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        tool.waitForFinished(3000);
        return program + QStringLiteral(" did not finish");
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromUtf8(tool.readAllStandardError() + tool.readAllStandardOutput());
    return {};
}

} // namespace

// The account is the effective user's, and user_ stays empty when the system has no entry for it,
// which startSamba reports. Nothing is thrown: the first reason lands in failure_, and GVfs is not
// started once Samba has failed.
SambaShare::SambaShare() {
    if (const passwd* entry = ::getpwuid(::geteuid())) user_ = QString::fromLocal8Bit(entry->pw_name);
    failure_ = startSamba();
    if (failure_.isEmpty()) failure_ = startGvfs();
}

SambaShare::~SambaShare() {
    // GLib ends a process whose session bus goes away (it raises SIGTERM); this one's goes now.
    if (pointed_) {
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, false);
            g_object_unref(bus);
        }
    }
    // Unmounting comes first, while the bridge still runs, and -z detaches the folder even if
    // something holds it open. After that the order is the reverse of starting: bridge, daemon,
    // bus, smbd. The tool's answer is dropped, since the teardown goes on either way.
    if (fuse_ && fuse_->state() == QProcess::Running) {
        const QString unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty()
                                    ? QStringLiteral("fusermount") : QStringLiteral("fusermount3");
        runShareTool(unmount, {QStringLiteral("-u"), QStringLiteral("-z"), bridgeFolder()});
    }
    stopShareProcess(fuse_);
    stopShareProcess(gvfsd_);
    bus_.reset();
    stopShareProcess(smbd_);
    if (!pointed_) return;
    // An empty optional means the variable was not set before, so it is unset again; one that was
    // set to an empty text comes back as empty.
    for (const auto& [name, before] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", busBefore_}, std::pair{"GIO_USE_VFS", vfsBefore_}}) {
        if (before) qputenv(name, *before);
        else qunsetenv(name);
    }
}

QString SambaShare::address() const {
    return QStringLiteral("\\\\127.0.0.1:%1\\music").arg(port_);
}

QString SambaShare::bridgeFolder() const { return dir_.filePath(QStringLiteral("runtime/gvfs")); }

// Checks what it needs first, then writes the configuration, adds the account and starts smbd,
// each step using the one before. The empty string means that the port accepts connections.
QString SambaShare::startSamba() {
    const QString smbd = QStandardPaths::findExecutable(QStringLiteral("smbd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    const QString smbpasswd = QStandardPaths::findExecutable(QStringLiteral("smbpasswd"));
    if (smbd.isEmpty() || smbpasswd.isEmpty()) return QStringLiteral("Samba (smbd, smbpasswd) is not installed");
    if (::geteuid() != 0) return QStringLiteral("smbd serves a share of its own only when the test runs as root");
    if (user_.isEmpty()) return QStringLiteral("the test's user has no name");
    for (const char* folder : {"private", "state", "cache", "lock", "run", "log", "served"})
        QDir().mkpath(dir_.filePath(QString::fromLatin1(folder)));
    // Chosen before the configuration is written, because smbd learns its port from that file.
    port_ = freeSharePort();
    if (port_ == 0) return QStringLiteral("no free port on 127.0.0.1");
    const QString configPath = dir_.filePath(QStringLiteral("smb.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) return QStringLiteral("the Samba configuration could not be written");
    config.write(QString::fromLatin1(smbConf).arg(dir_.path()).arg(port_).arg(user_).toUtf8());
    config.close();
    // With -s, smbpasswd reads the new password and its repetition from standard input, one on
    // each line.
    const QByteArray twice = (password() + QLatin1Char('\n') + password() + QLatin1Char('\n')).toUtf8();
    // The -c option points smbpasswd at the same configuration as smbd, so the account goes into
    // the passdb below the temporary folder that smbd will read.
    if (const QString failed = runShareTool(smbpasswd, {QStringLiteral("-c"), configPath, QStringLiteral("-a"), QStringLiteral("-s"), user_}, twice);
        !failed.isEmpty())
        return failed;

    smbd_ = std::make_unique<QProcess>();
    // A process group of its own, which smbd keeps (it ends its whole group when it stops), in
    // place of the session it would make, which a child of the test may not.
    smbd_->setChildProcessModifier([] { ::setpgid(0, 0); });
    smbd_->setProgram(smbd);
    smbd_->setArguments({QStringLiteral("-s"), configPath, QStringLiteral("--foreground"), QStringLiteral("--no-process-group")});
    smbd_->setProcessChannelMode(QProcess::MergedChannels);
    smbd_->start();
    if (!smbd_->waitForStarted(5000)) return QStringLiteral("smbd did not start: ") + smbd_->errorString();
    // A started process does not listen yet, so the port is tried every 50 ms for up to 15 s. An
    // smbd that exits early ends the wait at once, and its merged output goes into the reason.
    const QDeadlineTimer deadline(15000);
    while (!shareAnswers(port_)) {
        if (deadline.hasExpired() || smbd_->state() != QProcess::Running)
            return QStringLiteral("smbd did not listen on 127.0.0.1:%1: ").arg(port_) + QString::fromUtf8(smbd_->readAll());
        QThread::msleep(50);
    }
    return {};
}

// Must follow a successful startSamba, which made the log folder used here. The daemons get their
// settings through an environment of their own; this process's variables change at the very end,
// once the bridge is mounted.
QString SambaShare::startGvfs() {
    const QString gvfsd = QStringLiteral("/usr/libexec/gvfsd");
    const QString bridge = QStringLiteral("/usr/libexec/gvfsd-fuse");
    if (!QFileInfo(gvfsd).isExecutable() || !QFileInfo(QStringLiteral("/usr/libexec/gvfsd-smb")).isExecutable())
        return QStringLiteral("GVfs with its SMB backend (gvfs-backends) is not installed");
    if (!QFileInfo(bridge).isExecutable()) return QStringLiteral("GVfs's FUSE bridge (gvfs-fuse) is not installed");
    if (!QFileInfo(QStringLiteral("/dev/fuse")).exists()) return QStringLiteral("this machine has no /dev/fuse");
    bus_ = std::make_unique<PrivateSessionBus>();
    if (!bus_->failure().isEmpty()) return bus_->failure();
    QProcessEnvironment environment = bus_->environment();
    // The tests' own GIO reads local files only; the daemons are the desktop's side and must not.
    environment.remove(QStringLiteral("GIO_USE_VFS"));
    // The bridge's folder is the one under the daemon's runtime folder.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
    QDir().mkpath(bridgeFolder());
    // A runtime folder is expected to belong to its user alone, hence mode 0700.
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    gvfsd_ = std::make_unique<QProcess>();
    gvfsd_->setChildProcessModifier([] { ::setsid(); });
    gvfsd_->setProcessEnvironment(environment);
    gvfsd_->setProgram(gvfsd);
    // Keeps gvfsd from starting a bridge itself; the one started below is held in fuse_, so it can
    // be watched and stopped.
    gvfsd_->setArguments({QStringLiteral("--no-fuse")});
    gvfsd_->setStandardInputFile(QProcess::nullDevice());
    gvfsd_->setStandardOutputFile(dir_.filePath(QStringLiteral("log/gvfsd.log")));
    gvfsd_->setStandardErrorFile(dir_.filePath(QStringLiteral("log/gvfsd.log")), QIODevice::Append);
    gvfsd_->start();
    if (!gvfsd_->waitForStarted(5000)) return QStringLiteral("gvfsd did not start");
    // waitForStarted tells merely that the program was launched; the pause gives gvfsd time to
    // appear on the bus before the bridge looks for it.
    QThread::msleep(300);
    fuse_ = std::make_unique<QProcess>();
    fuse_->setChildProcessModifier([] { ::setsid(); });
    fuse_->setProcessEnvironment(environment);
    fuse_->setProgram(bridge);
    // With -f the bridge stays in the foreground, so the state of fuse_ is that of the bridge and
    // not of a parent that has already left.
    fuse_->setArguments({bridgeFolder(), QStringLiteral("-f")});
    fuse_->setStandardInputFile(QProcess::nullDevice());
    fuse_->setStandardOutputFile(dir_.filePath(QStringLiteral("log/fuse.log")));
    fuse_->setStandardErrorFile(dir_.filePath(QStringLiteral("log/fuse.log")), QIODevice::Append);
    fuse_->start();
    if (!fuse_->waitForStarted(5000)) return QStringLiteral("gvfsd-fuse did not start");
    const QDeadlineTimer deadline(10000);
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    while (true) {
        if (mounts.open(QIODevice::ReadOnly)) {
            // The spaces on both sides make the whole mount point match: a mount at ".../gvfs2"
            // does not count as ".../gvfs". The file is opened anew each round to get the current
            // table.
            const bool bridged = mounts.readAll().contains(" " + QFile::encodeName(bridgeFolder()) + " ");
            mounts.close();
            if (bridged) break;
        }
        if (deadline.hasExpired() || fuse_->state() != QProcess::Running)
            return QStringLiteral("GVfs's FUSE bridge did not mount");
        QThread::msleep(50);
    }
    // GIO in this process reaches the daemon over this bus; it reads both on first use.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) busBefore_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (qEnvironmentVariableIsSet("GIO_USE_VFS")) vfsBefore_ = qgetenv("GIO_USE_VFS");
    // Set before the variables change, so the destructor restores them even when the check below
    // fails.
    pointed_ = true;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
    qunsetenv("GIO_USE_VFS");
    // GIO settles on its file system once a process: a test before this one in the same process
    // may have set it to local files.
    GVfs* vfs = g_vfs_get_default();
    // The object belongs to GIO and is not released here. Its type name shows whether GIO took the
    // daemon's file system or the local one.
    if (!vfs || !g_vfs_is_active(vfs) || g_strcmp0(G_OBJECT_TYPE_NAME(vfs), "GLocalVfs") == 0)
        return QStringLiteral("GIO in this process was set to local files by an earlier test (run the suite alone, as ctest does)");
    return {};
}

} // namespace kstest

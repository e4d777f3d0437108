/*
 * Runs a real Subsonic server as a child process on loopback, with its music, database and
 * settings in a temporary folder. start() writes the configuration, opens the folders to the
 * server's user, has the command line tool add an account and scan the music, then launches the
 * web script and waits for its first line. The tool's runs and the web process are all set up by
 * prepareProcess, which fixes their environment and gives up root. Music must be in musicFolder()
 * before start(), since the scan happens there and the watcher is off. Problems on the way up are
 * thrown as std::runtime_error; ask unavailable() first, because start() relies on what it checks.
 */
#include "tests/support/supysonic_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

namespace kstest {
namespace {

const QString cli = QStringLiteral("/usr/bin/supysonic-cli");
const QString python = QStringLiteral("/usr/bin/python3");

QString webScript() {
    return QStringLiteral(KS_TEST_SUPPORT_DIR "/fixtures/supysonic_web.py");
}

bool runningAsRoot() {
    return geteuid() == 0;
}

QString setpriv() {
    return QStandardPaths::findExecutable(QStringLiteral("setpriv"));
}

// Null when there is no such user. The entry lies in storage of the C library that a later lookup
// may overwrite, so callers fetch it anew and do not free it.
const passwd* nobody() {
    return getpwnam("nobody");
}

// Port 0 lets the system choose; the probe closes on return, so the web script can bind the
// number.
int freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port on 127.0.0.1");
    return probe.serverPort();
}

void writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("could not write " + path.toStdString());
}

// Everything below `folder` readable by others, so that a server running as "nobody" reads it.
void openForReading(const QString& folder) {
    // As modes these are 0644 for files and 0755 for folders. Folders need the execute bits,
    // without which another user could not reach what is inside.
    constexpr auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::ReadOther;
    constexpr auto enterable = readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // The iterator yields what is below the folder but not the folder itself, so that one is set
    // here.
    QFile::setPermissions(folder, enterable);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile::setPermissions(path, QFileInfo(path).isDir() ? enterable : readable);
    }
}

} // namespace

// An empty optional means the server can run; otherwise the text says what is missing. setpriv and
// "nobody" matter under root alone, as other users run the server as themselves.
std::optional<QString> SupysonicServer::unavailable() {
    if (!QFileInfo(cli).isExecutable() || !QFileInfo(python).isExecutable())
        return QStringLiteral("supysonic is not installed (apt-get install supysonic): the tests against a real "
                              "Subsonic server cannot run");
    if (runningAsRoot() && (setpriv().isEmpty() || !nobody()))
        return QStringLiteral("the tests run as root and setpriv or the user \"nobody\" is missing, so the Subsonic "
                              "server cannot run as another user");
    return std::nullopt;
}

// Makes the folders without starting anything, so that a test can put its music in place before
// start().
SupysonicServer::SupysonicServer(Gate gate) : gate_(gate) {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder for the Subsonic server");
    QDir().mkpath(musicFolder());
    QDir().mkpath(serverFolder() + QStringLiteral("/cache"));
}

SupysonicServer::~SupysonicServer() {
    stop();
}

QString SupysonicServer::musicFolder() const {
    return dir_.filePath(QStringLiteral("music"));
}

QString SupysonicServer::serverFolder() const {
    return dir_.filePath(QStringLiteral("server"));
}

// Sets the process up but does not start it. The Python variables and LD_PRELOAD are meant for the
// test run and would change how the server's interpreter behaves.
void SupysonicServer::prepareProcess(QProcess& process, const QString& program, const QStringList& arguments) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PYTHONPATH", "PYTHONHOME", "PYTHONSTARTUP", "LD_PRELOAD"})
        environment.remove(QString::fromLatin1(name));
    // The server's programs also read ~/.supysonic and put their temporary files below TMPDIR.
    environment.insert(QStringLiteral("HOME"), serverFolder());
    environment.insert(QStringLiteral("TMPDIR"), serverFolder());
    // The server looks lyrics it lacks up online: every request it makes goes to a closed port on
    // this machine instead, so that no test reaches beyond loopback.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
    // Loopback addresses are exempt from that proxy, so requests to this machine still arrive.
    for (const char* name : {"no_proxy", "NO_PROXY"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("127.0.0.1,localhost,::1"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(serverFolder());
    if (runningAsRoot()) {
        const passwd* user = nobody();
        // setpriv changes user and then becomes the program, so terminate() later reaches the
        // server itself. With uid and gid 65534 the command is "setpriv --reuid=65534
        // --regid=65534 --clear-groups -- /usr/bin/python3 ...", where "--" keeps the program's
        // own options from being read by setpriv.
        process.setProgram(setpriv());
        process.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(user->pw_uid),
                                         QStringLiteral("--regid=%1").arg(user->pw_gid), QStringLiteral("--clear-groups"),
                                         QStringLiteral("--"), program} +
                             arguments);
    } else {
        process.setProgram(program);
        process.setArguments(arguments);
    }
}

// Blocks until the program ends, and throws with its error output unless it exits with 0. Standard
// input is closed so that a question from the program meets an end of file instead of waiting. The
// time limit counts from the start of the program; past it the program is killed.
void SupysonicServer::runAsServer(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    prepareProcess(process, program, arguments);
    process.start();
    if (!process.waitForStarted(10'000))
        throw std::runtime_error("could not start " + program.toStdString() + ": " + process.errorString().toStdString());
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5'000);
        throw std::runtime_error(program.toStdString() + " " + arguments.join(' ').toStdString() + " did not finish in time");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " " + arguments.join(' ').toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
}

// Does nothing while a web process is held.
void SupysonicServer::start() {
    if (web_) return;
    const QString server = serverFolder();
    writeText(server + QStringLiteral("/supysonic.conf"),
              QStringLiteral("[base]\n"
                             "database_uri = sqlite:///%1/supysonic.db\n"
                             "[webapp]\n"
                             "cache_dir = %1/cache\n"
                             "mount_webui = no\n"
                             "log_level = ERROR\n"
                             "[daemon]\n"
                             "socket = %1/supysonic.sock\n"
                             "run_watcher = no\n"
                             "[transcoding]\n"
                             "transcoder = ffmpeg -i %srcpath -ab %outratek -v 0 -f %outfmt -\n"
                             "[mimetypes]\n"
                             "mp3 = audio/mpeg\n"
                             "opus = audio/ogg\n")
                  .arg(server));
    // Covers the whole temporary folder, which is created for its owner alone; "nobody" has to
    // pass through it to reach the music and the configuration.
    openForReading(dir_.path());
    if (runningAsRoot()) {
        const passwd* user = nobody();
        // Owning these two folders lets the server create its database, socket and cache files in
        // them; the music stays readable but not writable for it.
        if (::chown(server.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0 ||
            ::chown((server + QStringLiteral("/cache")).toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("could not hand the server folder to nobody");
    }

    // The account and the folder have to be in the database before the scan and the web process
    // use it. The commands name no configuration; they run in the server folder, where
    // supysonic.conf lies.
    runAsServer(cli, {QStringLiteral("user"), QStringLiteral("add"), QString::fromLatin1(user), QStringLiteral("-p"),
                      QString::fromLatin1(password)},
                60'000);
    runAsServer(cli, {QStringLiteral("folder"), QStringLiteral("add"), QStringLiteral("Music"), musicFolder()}, 60'000);
    runAsServer(cli, {QStringLiteral("folder"), QStringLiteral("scan"), QStringLiteral("Music")}, 120'000);

    const int port = freeLoopbackPort();
    web_ = std::make_unique<QProcess>();
    QStringList arguments{webScript(), server, QString::number(port)};
    if (gate_ == Gate::tokens)
        arguments << QStringLiteral("--token-gate") << QString::fromLatin1(user) << QString::fromLatin1(password);
    prepareProcess(*web_, python, arguments);
    // Keeps the "listening" line on standard output apart from log text on standard error, which
    // is quoted when the start fails.
    web_->setProcessChannelMode(QProcess::SeparateChannels);
    web_->start();
    if (!web_->waitForStarted(10'000)) {
        const std::string why = web_->errorString().toStdString();
        web_.reset();
        throw std::runtime_error("the Subsonic server did not start: " + why);
    }
    const QDeadlineTimer deadline(30'000);
    // Waits in pieces of at most 1 s, or what is left of the 30 s, so the deadline and an early
    // exit are both noticed between them.
    while (!web_->canReadLine() && !deadline.hasExpired() && web_->state() == QProcess::Running)
        web_->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1'000)));
    // With no line to read this is empty, so a timeout and an early exit end up here too. The
    // error output is read before stop(), which destroys the process object.
    if (web_->readLine().trimmed() != "listening") {
        const std::string why = web_->readAllStandardError().toStdString();
        stop();
        throw std::runtime_error("the Subsonic server did not come up: " + why);
    }
    address_ = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

// May be called again or without a start. SIGTERM comes first, with 5 s to end, then SIGKILL;
// clearing web_ is what lets start() run again.
void SupysonicServer::stop() {
    if (!web_) return;
    if (web_->state() != QProcess::NotRunning) {
        web_->terminate();
        if (!web_->waitForFinished(5'000)) {
            web_->kill();
            web_->waitForFinished(5'000);
        }
    }
    web_.reset();
}

} // namespace kstest

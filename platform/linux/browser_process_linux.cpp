/*
 * Runs a browser as a child process and talks to it over two pipes, and supplies process and
 * folder helpers. Starting it makes both pipes, hands the program's ends to an object that also
 * holds the QProcess, and puts the browser's ends on descriptors 3 and 4 of the child. Outgoing
 * messages gather in one buffer and incoming bytes in another; socket notifiers on the event loop
 * carry on whatever the non-blocking pipes could not finish. A read end, a failed write or an
 * overlong message leads to the same closing path, which reports the loss once.
 */
#include "platform/browser_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <ftw.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A write to a pipe whose browser has gone raises SIGPIPE, which would end the whole program: the
// signal is held back for the write and, when the write raised it, taken away unseen.
ssize_t writeWithoutPipeSignal(int fd, const char* data, size_t size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already waiting belongs to someone else and merges with one raised here,
    // so it must stay pending.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(fd, data, size);
    // The signal calls below may change errno, yet writePending() decides by it whether to retry,
    // wait or end the pipe.
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// The pipe's two ends as the browser sees them: it reads commands on 3 and writes answers on 4.
constexpr int browserReads = 3;
constexpr int browserWrites = 4;
// A below-normal priority.
constexpr int niceness = 10;

// Owns the program's two descriptors; both are -1 once the pipe is closed, and every use tests for
// that.
class PipeBrowser final : public BrowserProcess {
public:
    PipeBrowser(int toBrowser, int fromBrowser) : toBrowser_(toBrowser), fromBrowser_(fromBrowser) {
        ::fcntl(toBrowser_, F_SETFL, ::fcntl(toBrowser_, F_GETFL) | O_NONBLOCK);
        ::fcntl(fromBrowser_, F_SETFL, ::fcntl(fromBrowser_, F_GETFL) | O_NONBLOCK);
        reading_ = new QSocketNotifier(fromBrowser_, QSocketNotifier::Read, this);
        connect(reading_, &QSocketNotifier::activated, this, [this] { readArrived(); });
        writing_ = new QSocketNotifier(toBrowser_, QSocketNotifier::Write, this);
        // A pipe with room counts as writable all the time, so this notifier would fire without
        // pause if left on while nothing is queued.
        writing_->setEnabled(false);
        connect(writing_, &QSocketNotifier::activated, this, [this] { writePending(); });
        connect(&process_, &QProcess::finished, this, [this] { Q_EMIT exited(); });
    }

    ~PipeBrowser() override {
        closePipe();
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    QProcess& process() { return process_; }

    qint64 processId() const override { return process_.processId(); }
    bool running() const override { return process_.state() != QProcess::NotRunning; }

    // True means the message was written or queued, not that the browser has read it.
    bool send(const QByteArray& message) override {
        if (toBrowser_ < 0) return false;
        pending_ += message;
        pending_ += '\0';
        writePending();
        return toBrowser_ >= 0;
    }

    void kill() override {
        if (process_.state() != QProcess::NotRunning) process_.kill();
    }

    void closePipe() override {
        // The notifiers go off before the descriptors close, since the system may give the same
        // numbers to another file. A second call finds -1 and closes nothing.
        if (reading_) reading_->setEnabled(false);
        if (writing_) writing_->setEnabled(false);
        if (toBrowser_ >= 0) ::close(toBrowser_);
        if (fromBrowser_ >= 0) ::close(fromBrowser_);
        toBrowser_ = fromBrowser_ = -1;
    }

private:
    void writePending() {
        // A write may take only part: of 100,000 queued bytes the pipe may accept 65,536, and the
        // other 34,464 stay until the notifier calls again.
        while (!pending_.isEmpty() && toBrowser_ >= 0) {
            const ssize_t written = writeWithoutPipeSignal(toBrowser_, pending_.constData(), size_t(pending_.size()));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (written <= 0) {
                endPipe();
                return;
            }
            pending_.remove(0, qsizetype(written));
        }
        if (writing_ && toBrowser_ >= 0) writing_->setEnabled(!pending_.isEmpty());
    }

    void readArrived() {
        char chunk[65536];
        for (;;) {
            const ssize_t read = ::read(fromBrowser_, chunk, sizeof chunk);
            if (read < 0 && errno == EINTR) continue;
            if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (read <= 0) {
                endPipe();
                return;
            }
            received_.append(chunk, qsizetype(read));
            qsizetype end;
            // Reads do not follow message borders: "ab", NUL, "cd" emits "ab" and keeps "cd" until
            // its NUL arrives.
            while ((end = received_.indexOf('\0')) >= 0) {
                const QByteArray message = received_.left(end);
                received_.remove(0, end + 1);
                Q_EMIT messageReceived(message);
                // A receiver may have closed the pipe during the signal; the messages still
                // buffered are then dropped.
                if (fromBrowser_ < 0) return;
            }
            // Complete messages are already out, so this measures just the unfinished one; it may
            // reach 67,108,864 bytes.
            if (received_.size() > longestMessage) {
                endPipe();
                return;
            }
        }
    }

    void endPipe() {
        // Keeps pipeClosed() to one emission, and silent after the program itself called
        // closePipe().
        if (toBrowser_ < 0 && fromBrowser_ < 0) return;
        closePipe();
        Q_EMIT pipeClosed();
    }

    QProcess process_;
    int toBrowser_;
    int fromBrowser_;
    QSocketNotifier* reading_ = nullptr;
    QSocketNotifier* writing_ = nullptr;
    QByteArray pending_;
    QByteArray received_;
};

// Called by nftw for each entry; a non-zero answer stops the walk. An entry that has vanished
// meanwhile counts as removed.
int removeEntry(const char* path, const struct stat*, int kind, struct FTW*) {
    const int result = (kind == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    return result == 0 || errno == ENOENT ? 0 : -1;
}

} // namespace

std::unique_ptr<BrowserProcess> BrowserProcess::start(const QString& program, const QStringList& arguments) {
    int toBrowser[2];
    int fromBrowser[2];
    if (::pipe2(toBrowser, O_CLOEXEC) != 0) throw BrowserStartError(std::strerror(errno));
    if (::pipe2(fromBrowser, O_CLOEXEC) != 0) {
        const int failure = errno;
        ::close(toBrowser[0]);
        ::close(toBrowser[1]);
        throw BrowserStartError(std::strerror(failure));
    }
    // From here the object owns these two ends, so a throw below closes them through its
    // destructor.
    auto browser = std::make_unique<PipeBrowser>(toBrowser[1], fromBrowser[0]);
    QProcess& process = browser->process();
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const int readEnd = toBrowser[0];
    const int writeEnd = fromBrowser[1];
    process.setChildProcessModifier([readEnd, writeEnd] {
        // In the child, between fork and exec: only calls that are safe there.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setpriority(PRIO_PROCESS, 0, niceness);
        // Copies at 10 or above keep the ends apart from the targets: with readEnd 4 and writeEnd
        // 3, a direct dup2 onto 3 would destroy the write end. dup2 also leaves 3 and 4 without
        // close-on-exec, so they survive exec while the copies do not.
        const int reads = ::fcntl(readEnd, F_DUPFD_CLOEXEC, 10);
        const int writes = ::fcntl(writeEnd, F_DUPFD_CLOEXEC, 10);
        ::dup2(reads, browserReads);
        ::dup2(writes, browserWrites);
    });
    // The child has its own copies after the fork. The program must drop its own, or reading would
    // never see the end of the pipe when the browser goes.
    process.start();
    ::close(readEnd);
    ::close(writeEnd);
    if (!process.waitForStarted(15'000)) throw BrowserStartError(process.errorString().toStdString());
    return browser;
}

namespace browser_host {

qint64 ownProcessId() { return qint64(::getpid()); }

bool alive(qint64 processId) {
    // To kill(), zero and negative ids mean process groups, not one process.
    if (processId <= 0) return false;
    // Signal 0 delivers nothing and only checks; EPERM means the process exists but belongs to
    // another user.
    return ::kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

bool runsAsAdministrator() { return ::geteuid() == 0; }

QString privateRoot() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat found {};
        const QByteArray path = QFile::encodeName(QString::fromLocal8Bit(runtime));
        // The runtime folder counts only when group and others have no access: 0700 passes, while
        // 0750 leaves 0050 and falls through to the cache folder.
        if (::lstat(path.constData(), &found) == 0 && S_ISDIR(found.st_mode) && found.st_uid == ::geteuid() &&
            (found.st_mode & 0077) == 0)
            return QString::fromLocal8Bit(runtime);
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

bool ensurePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat found {};
    // lstat looks at a link itself, so a link planted under this name fails the folder test, even
    // if it leads to a suitable folder.
    if (::lstat(name.constData(), &found) != 0) return false;
    return S_ISDIR(found.st_mode) && !S_ISLNK(found.st_mode) && found.st_uid == ::geteuid() &&
           (found.st_mode & 0777) == 0700;
}

QString makeUniqueFolder(const QString& parent, const QString& prefix) {
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
    // mkdtemp replaces the six X in the buffer itself, so afterwards the pattern holds the real
    // path.
    if (!::mkdtemp(pattern.data())) return {};
    return QFile::decodeName(pattern);
}

bool removeTree(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat found {};
    if (::lstat(name.constData(), &found) != 0) return errno == ENOENT;
    if (!S_ISDIR(found.st_mode)) return ::unlink(name.constData()) == 0;
    // Depth-first order empties each folder before its rmdir; links are not followed and other
    // mounted file systems are not entered. At most 16 descriptors are used for the walk.
    return ::nftw(name.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) == 0;
}

QStringList foldersIn(const QString& path) {
    // Gives bare names sorted by name, not full paths, with hidden folders included.
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
}

} // namespace browser_host

} // namespace platform

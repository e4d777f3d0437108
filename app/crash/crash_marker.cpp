/*
 * Keeps a crash on disk until the next start, in two halves that share one line-based text format.
 * While the program runs, paths and scope snapshots are copied into static buffers, and a fatal
 * signal writes them to a temporary file that is renamed into place. An uncaught exception first
 * leaves its type and scrubbed text in two more buffers and then aborts, so it reaches the file
 * through the same signal handler. On the next start the file is read, removed and parsed into an
 * event. A change to what is written needs the matching change in the parser.
 */
#include "app/crash/crash_marker.h"

#include "app/crash/text_scrubber.h"

#include "ks_core/base/log.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace app {
namespace {

// Everything the signal handler reads lies in fixed buffers filled beforehand: the handler may
// neither allocate nor lock.
constexpr std::size_t pathSize = 4096;
constexpr std::size_t snapshotSize = 256 * 1024;
constexpr std::size_t reasonSize = 4096;
constexpr int fatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr const char* firstLine = "kestrand crash 1";

char markerPath[pathSize];
char temporaryPath[pathSize + 8];
char snapshots[2][snapshotSize];
std::size_t snapshotLengths[2];
std::atomic<int> currentSnapshot{-1};
char exceptionType[reasonSize];
char exceptionText[reasonSize];
std::atomic<bool> installed{false};

// Keeps the text on one line, because the marker is parsed line by line and a line feed in an
// exception's text would start a new field. The size counts the terminator and must be at least 1:
// 5,000 bytes into a 4,096-byte buffer keep the first 4,095.
void copyLine(char* target, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    for (std::size_t i = 0; i < n; ++i) target[i] = (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
    target[n] = '\0';
}

void put(int fd, const char* text, std::size_t length) {
    // One write may take just part of the bytes, so the rest is offered again; an error or a zero
    // result gives up on this piece.
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}
void put(int fd, const char* text) { put(fd, text, std::strlen(text)); }

// Formats by hand, since printf is not async-signal-safe. Digits fill the buffer from its end: -42
// stores '2', '4', '-' and writes the last 3 of the 24 bytes. The unsigned subtraction also
// handles the smallest long long, whose plain negation would overflow.
void putNumber(int fd, long long value) {
    char digits[24];
    int at = sizeof digits;
    const bool negative = value < 0;
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    if (negative) digits[--at] = '-';
    put(fd, digits + at, sizeof digits - static_cast<std::size_t>(at));
}

void writeMarker(int signal) {
    if (markerPath[0] == '\0') return;
    // Written beside the marker and renamed at the end, so that a process killed midway leaves no
    // half-written marker for the next start.
    const int fd = ::open(temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    put(fd, firstLine);
    put(fd, "\nsignal ");
    putNumber(fd, signal);
    put(fd, "\ntime ");
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    putNumber(fd, static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000);
    if (exceptionType[0] != '\0') {
        put(fd, "\nexception ");
        put(fd, exceptionType);
        put(fd, "\nreason ");
        put(fd, exceptionText);
    }
    const int snapshot = currentSnapshot.load();
    if (snapshot >= 0) {
        put(fd, "\nsnapshot ");
        put(fd, snapshots[snapshot], snapshotLengths[snapshot]);
    }
    // Frames come last because the parser takes every non-empty line after this one as a frame.
    put(fd, "\nframes\n");
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
    ::rename(temporaryPath, markerPath);
}

void onFatalSignal(int signal) {
    static std::atomic<bool> handling{false};
    if (!handling.exchange(true)) writeMarker(signal);
    // Restores the default action and raises the signal again, so that the process still ends by
    // it and the parent process sees the true cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void onTerminate() {
    // std::terminate can also run with no exception in flight; the buffers then stay empty and the
    // marker names just the signal of the abort.
    if (std::exception_ptr failure = std::current_exception()) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        std::string typeName = type ? type->name() : "unknown exception";
        if (type) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
            if (status == 0 && demangled) typeName = demangled;
            std::free(demangled);
        }
        std::string text;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& exception) {
            text = exception.what();
        } catch (...) {
            text = "An exception that is not a std::exception was not caught.";
        }
        // Scrubbed before it is written, so that the marker keeps no secret on disk.
        try {
            text = scrub(QString::fromStdString(text)).toStdString();
        } catch (...) {
            text = "The text of the uncaught exception could not be kept.";
        }
        // The text goes in before the type, because the marker writes both as soon as the type is
        // set; a signal during this first copy then leaves both out.
        copyLine(exceptionText, reasonSize, text);
        copyLine(exceptionType, reasonSize, typeName);
    }
    std::abort();
}

QString signalName(int signal) {
    switch (signal) {
    case SIGABRT: return QStringLiteral("SIGABRT");
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGILL: return QStringLiteral("SIGILL");
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace

QString CrashMarker::fileIn(const QString& folder) { return folder + QStringLiteral("/crash-marker.txt"); }

void CrashMarker::install(const QString& path) {
    const QByteArray target = QFile::encodeName(path);
    copyLine(markerPath, pathSize, target.toStdString());
    copyLine(temporaryPath, sizeof temporaryPath, (target + ".tmp").toStdString());
    if (installed.exchange(true)) return;
    // The uncaught-exception handler scrubs with it: built now, not while the program fails.
    TextScrubber::standard();
    // The first backtrace loads what it needs; in the handler it must not have to.
    void* warmUp[4];
    ::backtrace(warmUp, 4);
    // Bad memory accesses from a stack that ran out need a stack of their own.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    for (int signal : fatalSignals) {
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        // SA_ONSTACK selects the alternate stack. SA_RESETHAND puts the default action back on
        // entry, so a repeat of the same signal does not enter the handler again.
        action.sa_flags = SA_ONSTACK | SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
    std::set_terminate(onTerminate);
}

// Fills the buffer that is not published and then switches the index, so a crash during the copy
// still finds the previous snapshot whole. The index starts at -1 for none and then goes 0, 1, 0.
// A snapshot over 262,144 bytes or with a line feed in it is ignored, and the previous one stays.
void CrashMarker::setSnapshot(const QByteArray& json) {
    if (static_cast<std::size_t>(json.size()) > snapshotSize || json.contains('\n')) return;
    const int next = currentSnapshot.load() == 0 ? 1 : 0;
    std::memcpy(snapshots[next], json.constData(), static_cast<std::size_t>(json.size()));
    snapshotLengths[next] = static_cast<std::size_t>(json.size());
    currentSnapshot.store(next);
}

std::optional<CrashEvent> CrashMarker::take(const QString& path) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) content = file.readAll();
    file.close();
    // Removed before it is parsed, so that a damaged marker is not met again at every start. A
    // file that could not be opened leaves the content empty and fails the first-line check below.
    QFile::remove(path);
    const QList<QByteArray> lines = content.split('\n');
    if (lines.isEmpty() || lines.front() != firstLine) {
        ks::debugLog(QStringLiteral("crash marker unreadable, removed"));
        return std::nullopt;
    }
    CrashEvent event;
    event.level = QStringLiteral("fatal");
    CrashException exception;
    int signal = 0;
    bool inFrames = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // Tested first, so that a frame that happens to start like a field is still kept as a
        // frame.
        if (inFrames) {
            if (!line.isEmpty()) exception.frames.append(QString::fromUtf8(line));
        } else if (line == "frames") {
            inFrames = true;
        } else if (line.startsWith("signal ")) {
            signal = line.mid(7).toInt();
        } else if (line.startsWith("time ")) {
            event.timestamp = static_cast<double>(line.mid(5).toLongLong()) / 1000.0;
        } else if (line.startsWith("exception ")) {
            exception.type = QString::fromUtf8(line.mid(10));
        } else if (line.startsWith("reason ")) {
            exception.value = QString::fromUtf8(line.mid(7));
        } else if (line.startsWith("snapshot ")) {
            // With exceptions turned off, broken JSON gives a discarded value, which is not an
            // object; the rest of the marker is still used.
            const auto snapshot = nlohmann::ordered_json::parse(line.mid(9).toStdString(), nullptr, false);
            if (!snapshot.is_object()) continue;
            if (auto it = snapshot.find("release"); it != snapshot.end() && it->is_string())
                event.release = fromUtf8(it->get<std::string>());
            if (auto it = snapshot.find("environment"); it != snapshot.end() && it->is_string())
                event.environment = fromUtf8(it->get<std::string>());
            if (auto it = snapshot.find("tags"); it != snapshot.end() && it->is_object()) event.tags = *it;
            if (auto it = snapshot.find("breadcrumbs"); it != snapshot.end() && it->is_array())
                for (const auto& breadcrumb : *it) event.breadcrumbs.push_back(breadcrumbFromJson(breadcrumb));
        }
    }
    // Without an exception line the signal's name serves as the type: SIGSEGV gives the text "The
    // program was stopped by SIGSEGV."
    if (exception.type.isEmpty()) {
        exception.type = signalName(signal);
        exception.value = QStringLiteral("The program was stopped by %1.").arg(signalName(signal));
    }
    event.exceptions.push_back(std::move(exception));
    return event;
}

} // namespace app

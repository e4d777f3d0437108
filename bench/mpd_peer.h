#pragma once

// The same folder scanned by MPD, for a figure to read ours against in the same run: only when
// KS_BENCH_PEERS=1 and `mpd` is installed. MPD runs with a configuration of its own in a temporary
// folder (its database, its log and a local socket; no audio output) and scans the folder once
// when it starts, which warms the page cache as our own earlier rounds do. Then "rescan" (every
// file read again) and "update" (nothing changed) are each timed from the command to the moment
// its status no longer shows the update; the resident peak is MPD's own over its whole run.
// firstBuildSeconds times MPD building its database from empty: a fresh MPD over the folder,
// from its start until its first database is written, less the same over an empty folder (the
// start of the process and of its socket).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ksbench {

struct MpdFigures {
    double scanSeconds = 0;     // "rescan": every file's tags read again
    double noChangeSeconds = 0; // "update" over an unchanged folder
    double peakMegabytes = 0;
};

class MpdPeer {
public:
    // Whether the peer figures are asked for and MPD is there to give them.
    static bool wanted() {
        return qgetenv("KS_BENCH_PEERS") == "1" && !QStandardPaths::findExecutable(QStringLiteral("mpd")).isEmpty();
    }

    // Starts MPD over the folder and waits, at most two minutes, for its first scan to end.
    explicit MpdPeer(const QString& musicFolder) {
        if (!work_.isValid()) throw std::runtime_error("no temporary folder for mpd");
        const QString config = work_.filePath(QStringLiteral("mpd.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write mpd's configuration");
        const auto quoted = [](const QString& path) { return QStringLiteral("\"%1\"").arg(path).toUtf8(); };
        file.write("music_directory " + quoted(musicFolder) + "\n" + "db_file " + quoted(work_.filePath("db")) + "\n" +
                   "log_file " + quoted(work_.filePath("log")) + "\n" + "bind_to_address " + quoted(socketPath()) +
                   "\n" + "zeroconf_enabled \"no\"\n" + "audio_output {\n  type \"null\"\n  name \"none\"\n}\n");
        file.close();
        mpd_.start(QStringLiteral("mpd"), {QStringLiteral("--no-daemon"), config});
        if (!mpd_.waitForStarted(10'000)) throw std::runtime_error("mpd did not start");
        connectSocket();
        readLine(); // the greeting
        waitForUpdate(true);
    }

    ~MpdPeer() {
        if (socket_ >= 0) ::close(socket_);
        mpd_.terminate();
        if (!mpd_.waitForFinished(10'000)) {
            mpd_.kill();
            mpd_.waitForFinished(10'000);
        }
    }

    MpdPeer(const MpdPeer&) = delete;
    MpdPeer& operator=(const MpdPeer&) = delete;

    // The least of `rounds` timings of "rescan", each after `evict` dropped the folder's files
    // from the page cache: MPD's cold scan.
    double coldRescanSeconds(int rounds, const std::function<void()>& evict) {
        double least = 0;
        for (int i = 0; i < rounds; ++i) {
            evict();
            const double scan = timed("rescan");
            least = i == 0 ? scan : std::min(least, scan);
        }
        return least;
    }

    // The least of `rounds` timings of a fresh MPD's first database over the folder, each after
    // `evict` ran (pass a function that does nothing for a warm page cache).
    static double firstBuildSeconds(const QString& musicFolder, int rounds, const std::function<void()>& evict) {
        QTemporaryDir empty;
        double bare = 0;
        double least = 0;
        const auto timedStart = [](const QString& folder) {
            const auto start = Clock::now();
            MpdPeer peer(folder);
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        for (int i = 0; i < rounds; ++i) {
            const double started = timedStart(empty.path());
            bare = i == 0 ? started : std::min(bare, started);
            evict();
            const double built = timedStart(musicFolder);
            least = i == 0 ? built : std::min(least, built);
        }
        return std::max(0.0, least - bare);
    }

    // The least of `rounds` timings of each command, and the resident peak.
    MpdFigures measure(int rounds) {
        MpdFigures figures;
        for (int i = 0; i < rounds; ++i) {
            const double scan = timed("rescan");
            const double noChange = timed("update");
            figures.scanSeconds = i == 0 ? scan : std::min(figures.scanSeconds, scan);
            figures.noChangeSeconds = i == 0 ? noChange : std::min(figures.noChangeSeconds, noChange);
        }
        figures.peakMegabytes = double(peakKib()) / 1024.0;
        return figures;
    }

private:
    using Clock = std::chrono::steady_clock;

    QString socketPath() const { return work_.filePath(QStringLiteral("socket")); }

    void connectSocket() {
        const std::string path = QFile::encodeName(socketPath()).toStdString();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) throw std::runtime_error("mpd's socket path is too long");
        path.copy(address.sun_path, path.size());
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until) {
            socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (socket_ < 0) throw std::runtime_error("no socket for mpd");
            if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                timeval limit{30, 0};
                setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                return;
            }
            ::close(std::exchange(socket_, -1));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        throw std::runtime_error("mpd did not listen on its socket within 30 s");
    }

    std::string readLine() {
        std::string line;
        for (;;) {
            if (const auto end = buffered_.find('\n'); end != std::string::npos) {
                line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            if (buffered_.size() > (1 << 20)) throw std::runtime_error("mpd sent a line longer than 1 MiB");
            char bytes[4096];
            const ssize_t got = ::recv(socket_, bytes, sizeof bytes, 0);
            if (got <= 0) throw std::runtime_error("mpd closed its socket or did not answer within 30 s");
            buffered_.append(bytes, size_t(got));
        }
    }

    // The lines of the answer to the command, up to its "OK".
    std::vector<std::string> ask(const std::string& command) {
        const std::string sent = command + "\n";
        if (::send(socket_, sent.data(), sent.size(), MSG_NOSIGNAL) != ssize_t(sent.size()))
            throw std::runtime_error("cannot send to mpd");
        std::vector<std::string> lines;
        for (std::string line = readLine(); line != "OK"; line = readLine()) {
            if (line.rfind("ACK", 0) == 0) throw std::runtime_error("mpd refused " + command + ": " + line);
            if (lines.size() > 10'000) throw std::runtime_error("mpd's answer to " + command + " is too long");
            lines.push_back(line);
        }
        return lines;
    }

    static bool has(const std::vector<std::string>& lines, const std::string& prefix) {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    // Polls the status every millisecond until no update runs; on the first scan, until the
    // database has been written once too (its update may not have begun yet).
    void waitForUpdate(bool first) {
        const auto until = Clock::now() + std::chrono::minutes(2);
        while (Clock::now() < until) {
            if (!has(ask("status"), "updating_db:") && (!first || !has(ask("stats"), "db_update: 0"))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        throw std::runtime_error("mpd's update did not end within two minutes");
    }

    double timed(const std::string& command) {
        const auto start = Clock::now();
        ask(command);
        waitForUpdate(false);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    qint64 peakKib() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(mpd_.processId()));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

    QTemporaryDir work_;
    QProcess mpd_;
    int socket_ = -1;
    std::string buffered_;
};

} // namespace ksbench

/*
 * Probes an address by its scheme: files through the file system in a thread of their own, http
 * and https hosts through a bare TCP connection. The mount point is worked out from the text of
 * the path alone, without touching the disk, and is asked for only when the file itself was not
 * found.
 */
#include "app/playback/source_probe.h"

#include "ks_core/base/own_thread_call.h"
#include "ks_core/base/signal_wait.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>

namespace app {

namespace {

// Runs a file-system check off the UI thread, so that a share that does not answer cannot hold it.
QCoro::Task<bool> exists(QString path, qint64 timeoutMs, ks::Clock& clock) {
    // The lambda holds its own copy of the path, so the check in the other thread does not lean on
    // this coroutine's variables.
    std::function<bool()> check = [path] { return QFileInfo::exists(path); };
    QCoro::Task<std::optional<bool>> checking = ks::callInOwnThread<bool>(std::move(check), clock, timeoutMs);
    const std::optional<bool> answer = co_await checking;
    co_return answer.value_or(false);
}

} // namespace

QString volumeOf(const QString& path) {
    // "C:\Music\a.flac" gives "C:\", and "\\nas\music\a.flac" gives "\\nas\music".
    static const QRegularExpression drive(QStringLiteral(R"(^[A-Za-z]:\\)"));
    static const QRegularExpression share(QStringLiteral(R"(^\\\\[^\\]+\\[^\\]+)"));
    if (const QRegularExpressionMatch m = drive.match(path); m.hasMatch()) return m.captured(0);
    if (const QRegularExpressionMatch m = share.match(path); m.hasMatch()) return m.captured(0);
    if (path.contains(QLatin1Char('\\'))) return path;
    if (!path.startsWith(QLatin1Char('/'))) return QStringLiteral("/");
    const QStringList named = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root counts as the first part, so `first(n)` joins n - 1 names.
    // "/run/media/user/usb/a.flac" has six parts, and first(5) gives "/run/media/user/usb".
    QStringList parts{QStringLiteral("/")};
    parts += named;
    auto first = [&](qsizetype n) { return QStringLiteral("/") + named.mid(0, n - 1).join(QLatin1Char('/')); };
    const qsizetype count = parts.size();
    // The minimum counts make sure that the mount point's own name is there: "/Volumes" alone has
    // two parts and falls through to "/".
    if (count >= 3 && parts[1] == QLatin1String("Volumes")) return first(3);
    if (count >= 4 && parts[1] == QLatin1String("media")) return first(4);
    if (count >= 5 && parts[1] == QLatin1String("run") && parts[2] == QLatin1String("media")) return first(5);
    if (count >= 3 && parts[1] == QLatin1String("mnt")) return first(3);
    return QStringLiteral("/");
}

QCoro::Task<bool> sourceAnswers(QUrl address, std::chrono::milliseconds timeout, ks::Clock& clock) {
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        const QString path = address.toLocalFile();
        // A missing file on a volume that is present still counts as an answer. Each of the two
        // checks gets the full time-out, so with 4 s the result can take about 8 s.
        if (co_await exists(path, timeout.count(), clock)) co_return true;
        co_return co_await exists(volumeOf(path), timeout.count(), clock);
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const int port = address.port(scheme == QLatin1String("https") ? 443 : 80);
        // Waits for the connection or its failure, whichever comes first: a refusal answers at once.
        QTcpSocket socket;
        QElapsedTimer waited;
        waited.start();
        socket.connectToHost(address.host(), static_cast<quint16>(port));
        // One connection passes through several states, such as the host lookup, and each change
        // ends a wait. The loop therefore tests the state again and waits only for the time left:
        // after 1500 of 4000 ms, at most 2500.
        while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
            const std::chrono::milliseconds left = timeout - std::chrono::milliseconds(waited.elapsed());
            if (left.count() <= 0) break;
            co_await ks::nextSignal(&socket, &QAbstractSocket::stateChanged, left);
        }
        // The state has to be read before abort(), which resets the socket to unconnected.
        const bool connected = socket.state() == QAbstractSocket::ConnectedState;
        socket.abort();
        co_return connected;
    }
    co_return true;
}

} // namespace app

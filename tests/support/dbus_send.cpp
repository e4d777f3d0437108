/*
 * Reads a D-Bus property by running dbus-send as a child process, then finds single values in its
 * printed reply with regular expressions. property() returns the whole text, and the two printed
 * functions search it.
 */
#include "tests/support/dbus_send.h"

#include "tests/support/task_runner.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <limits>

namespace kstest {

QString DbusSend::missing() {
    return QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty() ? QStringLiteral("dbus-send is not installed")
                                                                                  : QString();
}

QString DbusSend::property(const QString& service, const QString& path, const QString& interface,
                           const QString& name) const {
    QProcess process;
    process.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--bus=") + address_, QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=5000"),
                   QStringLiteral("--dest=") + service, path, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                   QStringLiteral("string:") + interface, QStringLiteral("string:") + name});
    // A second longer than the reply time-out, so dbus-send normally ends by itself. Running the
    // event loop meanwhile lets this process answer when it is the one being asked.
    const bool ended = runUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(6));
    if (!ended) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString printedString(const QString& printed, const QString& key) {
    // The key is escaped to match literally. The dot stops at a line end, so the value runs to the
    // last quote on its line and may hold quotes itself.
    const QRegularExpression entry(QStringLiteral(R"re(string "%1"\s+variant\s+string "(.*)"\n)re")
                                       .arg(QRegularExpression::escape(key)));
    return entry.match(printed).captured(1);
}

double printedDouble(const QString& printed) {
    static const QRegularExpression number(QStringLiteral(R"(double (\S+))"));
    const QRegularExpressionMatch found = number.match(printed);
    bool ok = false;
    // Without a match the captured text is empty, the conversion fails and NaN is returned.
    const double value = found.captured(1).toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace kstest

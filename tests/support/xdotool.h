#pragma once
// Real input for tests under scripts/with-window-manager: xdotool sends keys and clicks through the
// X server, as a person's would.

#include <QProcess>
#include <QStringList>

namespace kstest {

// Runs xdotool with a time-out; true when it ran and exited 0.
inline bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace kstest

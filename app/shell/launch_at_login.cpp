/*
 * Writes or removes the login entry through platform::DesktopEntries, and tells whether that entry
 * started this process. apply() answers true only once the desktop call has returned without
 * throwing.
 */
#include "app/shell/launch_at_login.h"

#include "app/shell/installed_copy.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "platform/desktop_entries.h"

namespace app {

LaunchAtLogin::LaunchAtLogin(platform::DesktopEntries& desktop, QString program)
    : desktop_(desktop), program_(std::move(program)) {}

bool LaunchAtLogin::available() const { return isInstalledCopy(program_); }

bool LaunchAtLogin::apply(bool on, bool atLaunch) {
    // With atLaunch left at its default, switching off does nothing; a changed setting has to pass
    // false.
    if (!available() || (atLaunch && !on)) return false;
    try {
        desktop_.startAtLogin(program_, on);
    } catch (...) {
        ks::debugLog(QStringLiteral("[startup] the launch at startup entry could not be written: ") +
                     ks::messageOf(std::current_exception()));
        return false;
    }
    ks::debugLog(QStringLiteral("[startup] %1 the launch at startup entry").arg(on ? QStringLiteral("wrote") : QStringLiteral("removed")));
    return true;
}

bool launchedAtLogin(const QStringList& arguments) {
    // The argument must match as a whole, so "--at-login=1" does not count.
    return arguments.contains(QStringLiteral("--at-login")) || qEnvironmentVariable("KESTRAND_AT_LOGIN") == QLatin1String("1");
}

} // namespace app

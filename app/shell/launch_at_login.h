#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class DesktopEntries;
}

namespace app {

// The entry that starts the program with "--at-login" when the user logs in, following the
// setting "startup.launch". Only an installed copy writes it.
class LaunchAtLogin {
public:
    LaunchAtLogin(platform::DesktopEntries& desktop, QString program);

    bool available() const;
    // Writes the entry (on) or removes it (off); true when that was done. At launch an entry that
    // is off is left as it is. Failures end in a debug line.
    bool apply(bool on, bool atLaunch = true);

private:
    platform::DesktopEntries& desktop_;
    QString program_;
};

// Whether the login entry started this process: an argument "--at-login", or KESTRAND_AT_LOGIN
// set to "1".
bool launchedAtLogin(const QStringList& arguments);

} // namespace app

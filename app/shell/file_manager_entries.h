#pragma once

#include <QCoroTask>
#include <QString>

namespace platform {
class DesktopEntries;
}

namespace app {

// The file manager's "Open with Kestrand" for the 13 audio types, following the setting
// "shell.openWith": the desktop entry that offers the running program for them. Only an installed
// copy writes it; a build-tree copy leaves the desktop alone.
class FileManagerEntries {
public:
    FileManagerEntries(platform::DesktopEntries& desktop, QString program);

    bool available() const;
    // Writes the entry (on) or removes it (off); true when that was done. At launch an entry that
    // is off is left as it is: only a change of the setting removes it. Failures end in a debug line.
    QCoro::Task<bool> apply(bool on, bool atLaunch = true);

private:
    platform::DesktopEntries& desktop_;
    QString program_;
};

} // namespace app

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The program and arguments that install a downloaded update.
struct InstallerLaunch {
    QString program;
    QStringList arguments;
    friend bool operator==(const InstallerLaunch&, const InstallerLaunch&) = default;
};

// What the updater needs of this platform: whether this copy was installed by its package (only
// such a copy updates itself), the command that installs a verified file, and a folder for the
// downloads that no one else can reach.
class UpdateInstallation {
public:
    // The installed copy's mark: "share/kestrand/installed" under the prefix the program runs
    // from, the folder above the program's own. A copy in a build tree has none. Looked up afresh
    // at each call.
    static bool isInstalledCopy();
    static bool isInstalledCopy(const QString& programFolder);

    // The installer command this build was configured with (an argument list, run without a
    // shell); empty when it names none.
    static QStringList builtInCommand();
    // The command given the file: its program, its other arguments, "--relaunch" when the program
    // is to start again once installed, then the file's path. None for an empty command.
    static std::optional<InstallerLaunch> launchFor(const QStringList& command, const QString& file, bool relaunch);

    // Makes the folder when it is missing (its parents as usual) and checks that it is private to
    // this user: a folder, not a link, owned by this user, closed to everyone else. Empty when it
    // is; else why not, as a sentence.
    static QString makePrivateFolder(const QString& path);
};

} // namespace platform

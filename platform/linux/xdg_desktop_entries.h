#pragma once

#include "platform/desktop_entries.h"

#include <QString>

#include <chrono>

namespace platform {

// The desktop entries of a freedesktop.org desktop: the file manager's entry is a copy of the
// program's own entry in the user's "applications" folder of XDG_DATA_HOME, naming the running
// program, and the login entry is one in the "autostart" folder of XDG_CONFIG_HOME. The folders
// are read from the environment at each call.
class XdgDesktopEntries : public DesktopEntries {
public:
    static constexpr std::chrono::milliseconds databaseUpdateLimit{10'000};
    static constexpr auto entryName = "kestrand.desktop";

    // `databaseUpdater` is the program that rebuilds the folder's cache of media types.
    explicit XdgDesktopEntries(QString databaseUpdater = QStringLiteral("update-desktop-database"),
                               std::chrono::milliseconds updateLimit = databaseUpdateLimit);

    QCoro::Task<void> offerForFiles(QString program, bool on) override;
    void startAtLogin(const QString& program, bool on) override;

    // Where the two entries go now.
    static QString applicationsFolder();
    static QString autostartFolder();

private:
    QCoro::Task<void> updateDatabase(QString folder);

    QString databaseUpdater_;
    std::chrono::milliseconds updateLimit_;
};

} // namespace platform

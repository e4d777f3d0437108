#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// The package information of the build.
struct PackageInfo {
    QString version;     // such as "0.1.0"
    QString buildNumber; // may be empty
};

// The build's package information, read once at start.
class AppInfo {
public:
    // Nothing until `load` has read it, or when it could not be read.
    static std::optional<PackageInfo> info();
    static QCoro::Task<void> load();

    // For display: the version, with " (<build number>)" after it when that is set and differs.
    static QString version();
    static QString versionOf(const std::optional<PackageInfo>& info);
    // The version alone, for the updater, sign-ins, User-Agent texts and scrobbles; empty when unknown.
    static QString plainVersion();

    // What the build wrote into the program.
    static PackageInfo ofThisBuild();
};

} // namespace app

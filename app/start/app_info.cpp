/*
 * Holds the version and build number that macros compile in as one process-wide value, which
 * `load` sets and the version texts read back.
 */
#include "app/start/app_info.h"

#include "app/start/app_build_info.h"

namespace app {
namespace {

std::optional<PackageInfo>& held() {
    static std::optional<PackageInfo> info;
    return info;
}

} // namespace

std::optional<PackageInfo> AppInfo::info() { return held(); }

PackageInfo AppInfo::ofThisBuild() {
    return PackageInfo{QStringLiteral(KS_APP_VERSION), QStringLiteral(KS_APP_BUILD_NUMBER)};
}

QCoro::Task<void> AppInfo::load() {
    PackageInfo info = ofThisBuild();
    // An empty version counts as unknown: even a build number that is set is then dropped.
    if (info.version.isEmpty()) held().reset();
    else held() = std::move(info);
    co_return;
}

QString AppInfo::versionOf(const std::optional<PackageInfo>& info) {
    if (!info) return {};
    // Version "0.1.0" with build "42" gives "0.1.0 (42)"; with build "0.1.0" or none it stays
    // "0.1.0".
    if (!info->buildNumber.isEmpty() && info->buildNumber != info->version)
        return info->version + QStringLiteral(" (") + info->buildNumber + QLatin1Char(')');
    return info->version;
}

QString AppInfo::version() { return versionOf(held()); }

QString AppInfo::plainVersion() { return held() ? held()->version : QString(); }

} // namespace app

/*
 * One table pairs every start-up stage with its text, and both conversions search it, so a stage
 * written out and read back comes out the same.
 */
#include "app/sources/app_stage.h"

#include <array>
#include <utility>

namespace app {
namespace {

const std::array<std::pair<AppStage, QString>, 6>& names() {
    static const std::array<std::pair<AppStage, QString>, 6> table{{
        {AppStage::loading, QStringLiteral("loading")},
        {AppStage::connecting, QStringLiteral("connecting")},
        {AppStage::chooseSource, QStringLiteral("chooseSource")},
        {AppStage::awaitingPin, QStringLiteral("awaitingPin")},
        {AppStage::pickServer, QStringLiteral("pickServer")},
        {AppStage::ready, QStringLiteral("ready")},
    }};
    return table;
}

} // namespace

QString toString(AppStage stage) {
    for (const auto& [value, name] : names())
        if (value == stage) return name;
    return {};
}

std::optional<AppStage> appStageFromString(const QString& name) {
    for (const auto& [value, text] : names())
        if (text == name) return value;
    // The comparison is exact and case-sensitive: "ready" is found, while "Ready" or an empty text
    // gives nothing.
    return std::nullopt;
}

} // namespace app

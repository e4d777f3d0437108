#pragma once

#include <QString>

#include <optional>

namespace app {

// The start-up stage of the app state, which picks the first screen: a waiting view while
// `loading` and `connecting`, the sign-in screen for `chooseSource` and `awaitingPin`, the Plex
// server picker for `pickServer` and the library shell for `ready`.
enum class AppStage { loading, connecting, chooseSource, awaitingPin, pickServer, ready };

QString toString(AppStage stage);
std::optional<AppStage> appStageFromString(const QString& name);

} // namespace app

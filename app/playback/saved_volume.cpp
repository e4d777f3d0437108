#include "app/playback/saved_volume.h"

#include "app/state/preferences.h"

namespace app {

namespace {

const QString volumeKey = QStringLiteral("playback.volume");
const QString unmutedKey = QStringLiteral("playback.volumeUnmuted");

std::optional<double> fraction(const Preferences* preferences, const QString& key) {
    if (!preferences) return std::nullopt;
    const std::optional<double> value = preferences->getDouble(key);
    if (!value || !(*value >= 0.0 && *value <= 1.0)) return std::nullopt;
    return value;
}

} // namespace

double SavedVolume::level() const { return fraction(preferences_, volumeKey).value_or(1.0); }

double SavedVolume::unmuted() const {
    const std::optional<double> value = fraction(preferences_, unmutedKey);
    return value && *value != 0.0 ? *value : 1.0;
}

QCoro::Task<void> SavedVolume::save(double level, double unmuted) {
    if (!preferences_) co_return;
    // Both values go into memory before the first wait, so that a flush at the end of the program
    // carries both, and nothing of this object is read once it waits: it may be gone by then.
    QCoro::Task<void> volumeWritten = preferences_->setDouble(volumeKey, level);
    QCoro::Task<void> unmutedWritten = preferences_->setDouble(unmutedKey, unmuted);
    co_await std::move(volumeWritten);
    co_await std::move(unmutedWritten);
}

} // namespace app

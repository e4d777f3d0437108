/*
 * Keeps one resume position per track in a map ordered from the oldest entry to the newest. What
 * read loads, keep changes, and each change restarts a timer that ends in save, which rewrites the
 * whole stored object. Since the front of the map counts as the oldest, entries are erased before
 * they are set again, so that they move to the end.
 */
#include "app/playback/track_places.h"

#include "app/state/preferences.h"
#include "app/state/stored_value.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace app {

const QString TrackPlaces::key = QStringLiteral("playback.trackPlaces");

namespace {

using nlohmann::ordered_json;

// Both bounds lie one microsecond below the whole second because the tests in keep are > and <=. A
// position of exactly 1 s is kept, and so is one with exactly 3 s left.
constexpr ks::Duration keptFrom{999'999};  // a place is kept from 1 s on
constexpr ks::Duration nearEnd{2'999'999}; // and not in a track's last 3 s

} // namespace

TrackPlaces::TrackPlaces(Preferences& preferences, ks::Clock& clock) : preferences_(preferences), clock_(clock) {}

TrackPlaces::~TrackPlaces() = default;

// Adds the stored places to those already in memory; a stored place replaces one with the same id.
// The limit is not applied here: keep trims the map when it next adds a place.
void TrackPlaces::read() {
    if (!preferences_.contains(key)) return;
    std::vector<std::pair<QString, Place>> read;
    QString failure;
    const std::optional<QString> text = preferences_.getString(key);
    if (!text) {
        failure = QStringLiteral("The stored places are not a text.");
    } else {
        const QByteArray bytes = text->toUtf8();
        // With exceptions turned off, bad JSON gives a discarded value instead of a throw. The
        // ordered type walks the ids as they stand in the text, so a bad entry loses itself and
        // those after it.
        const ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (decoded.is_discarded()) failure = QStringLiteral("The stored places are not JSON.");
        else if (!decoded.is_object()) failure = QStringLiteral("The stored places are not a JSON object.");
        else
            for (const auto& [id, value] : decoded.items()) {
                if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
                    !value[1].is_number_integer()) {
                    failure = QStringLiteral("The place of %1 is not two whole numbers.").arg(QString::fromStdString(id));
                    break;
                }
                read.emplace_back(QString::fromStdString(id),
                                  Place{std::chrono::milliseconds(value[0].get<qint64>()), value[1].get<qint64>()});
            }
    }
    // Trimming takes from the front, so the order must follow the times even when the text does
    // not. Entries with equal times keep the order of the text.
    std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.second.keptAtMs < b.second.keptAtMs; });
    for (const auto& [id, place] : read) {
        places_.erase(id);
        places_[id] = place;
    }
    if (failure.isEmpty()) return;
    ks::debugLog(QStringLiteral("track places read failed: ") + failure);
    setAsideStored(preferences_, key);
}

void TrackPlaces::keep(const ks::Track& track, ks::Duration position) {
    // Erasing first serves both cases: the place is forgotten, or it comes back below as the
    // newest entry.
    const bool had = places_.erase(track.id) > 0;
    // A track without a known duration skips the end test. In a 180 s track, 176 s leaves 4 s and
    // is kept, while 178 s leaves 2 s and is forgotten.
    const bool endsSoon = track.duration > ks::Duration{0} && track.duration - position <= nearEnd;
    if (position > keptFrom && !endsSoon) {
        places_[track.id] = Place{position, clock_.nowMs()};
        while (places_.size() > limit) places_.erase(places_.begin()->first);
    } else if (!had) {
        // Nothing was stored and nothing is now, so no write is due.
        return;
    }
    if (!saveTimer_) {
        saveTimer_ = clock_.makeTimer();
        saveTimer_->onTimeout = [this] { save(); };
    }
    saveTimer_->start(quietMs);
}

std::optional<ks::Duration> TrackPlaces::placeOf(const ks::Track& track) const {
    const auto found = places_.find(track.id);
    if (found == places_.end()) return std::nullopt;
    return found->second.at;
}

void TrackPlaces::flush() {
    if (!writePending()) return;
    // Stopped first, or the timer would write the same change a second time.
    saveTimer_->stop();
    save();
}

void TrackPlaces::save() {
    ordered_json object = ordered_json::object();
    for (const auto& [id, place] : places_)
        object[id.toStdString()] = ordered_json::array({ks::wholeMilliseconds(place.at), place.keptAtMs});
    // The lambda captures nothing, since it is gone when save returns while the coroutine may
    // still wait; what it needs travels as parameters, which live in the coroutine's own frame.
    // The task is not awaited, so a failure has to be logged in here.
    auto write = [](Preferences& preferences, QString text) -> QCoro::Task<void> {
        try {
            co_await preferences.setString(key, std::move(text));
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("track places save failed: ") + ks::messageOf(failure));
        }
    };
    write(preferences_, QString::fromStdString(object.dump()));
}

} // namespace app

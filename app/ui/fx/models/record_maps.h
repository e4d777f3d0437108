#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/track.h"

#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The library's records as QML holds them: their JSON forms as maps, so that a view can hand a
// record back to C++ (for its menu, for instance) exactly as it got it.
QVariantMap recordMap(const nlohmann::ordered_json& json);
nlohmann::json recordJson(const QVariantMap& map);

QVariantMap albumMap(const ks::Album& album);
QVariantMap trackMap(const ks::Track& track);
QVariantMap artistMap(const ks::Artist& artist);
// {"id", "title", "thumb", "summary", "trackCount", "smart"}.
QVariantMap playlistMap(const ks::Playlist& playlist);

// None for a map that is not the record's form.
std::optional<ks::Album> albumFrom(const QVariantMap& map);
std::optional<ks::Track> trackFrom(const QVariantMap& map);
std::optional<ks::Artist> artistFrom(const QVariantMap& map);
std::optional<ks::Playlist> playlistFrom(const QVariantMap& map);

} // namespace app

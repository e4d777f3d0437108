#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace app {

// Where files opened from outside the program play.
enum class OpenFileView { miniPlayer, window, last };
// When the mini player is used.
enum class MiniPlayerMode { off, always, auto_ };
enum class ScreenCorner { topLeft, topRight, bottomLeft, bottomRight };
// What the collapsed sidebar's level bars measure.
enum class LevelMeter { truePeak, vu, rms, momentary, shortTerm, integrated };
enum class AnalyzerColors { kestrand, classic, ice, ember, mono, stealth };
// How long the analyzer's peak caps hang.
enum class PeakHold { off, short_, medium, long_ };
// How fast the analyzer's bars fall.
enum class AnalyzerSpeed { slow, medium, fast };
// The player-bar buttons that can be hidden.
enum class PlaybarButton { shuffle, repeat, visualizer, lyrics, speakers, volume, fullscreen };
// The page shown at start; `last` is where the user left off.
enum class StartView { last, home, albums, artists, composers, tracks, genres, radios, favorites, books };
enum class HomeSection { shuffle, continueListening, playlists, radios, added, played, random };
enum class NavSection { home, albums, artists, composers, tracks, genres, radios, favorites, books };
// Where playing an item starts: at its start or at the place last listened to.
enum class PlayFrom { start, lastPlace };

// The stored names of each enum's members, in declaration order: the one place that maps them.
template <typename E>
struct EnumNames;

#define KS_ENUM_NAMES(Enum, ...)                                                                   \
    template <>                                                                                    \
    struct EnumNames<Enum> {                                                                       \
        static constexpr auto names = std::to_array<const char*>({__VA_ARGS__});                   \
    };

KS_ENUM_NAMES(OpenFileView, "miniPlayer", "window", "last")
KS_ENUM_NAMES(MiniPlayerMode, "off", "always", "auto")
KS_ENUM_NAMES(ScreenCorner, "topLeft", "topRight", "bottomLeft", "bottomRight")
KS_ENUM_NAMES(LevelMeter, "truePeak", "vu", "rms", "momentary", "shortTerm", "integrated")
KS_ENUM_NAMES(AnalyzerColors, "kestrand", "classic", "ice", "ember", "mono", "stealth")
KS_ENUM_NAMES(PeakHold, "off", "short", "medium", "long")
KS_ENUM_NAMES(AnalyzerSpeed, "slow", "medium", "fast")
KS_ENUM_NAMES(PlaybarButton, "shuffle", "repeat", "visualizer", "lyrics", "speakers", "volume", "fullscreen")
KS_ENUM_NAMES(StartView, "last", "home", "albums", "artists", "composers", "tracks", "genres", "radios",
              "favorites", "books")
KS_ENUM_NAMES(HomeSection, "shuffle", "continueListening", "playlists", "radios", "added", "played", "random")
KS_ENUM_NAMES(NavSection, "home", "albums", "artists", "composers", "tracks", "genres", "radios", "favorites",
              "books")
KS_ENUM_NAMES(PlayFrom, "start", "lastPlace")

#undef KS_ENUM_NAMES

template <typename E>
QString toString(E value) {
    return QString::fromLatin1(EnumNames<E>::names[static_cast<size_t>(value)]);
}

// The member whose name equals the text exactly; nothing for any other text.
template <typename E>
std::optional<E> enumFromString(const QString& name) {
    const auto& names = EnumNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (name == QLatin1String(names[i])) return static_cast<E>(i);
    return std::nullopt;
}

// Every member in declaration order.
template <typename E>
QList<E> allOf() {
    QList<E> all;
    for (size_t i = 0; i < EnumNames<E>::names.size(); ++i) all.append(static_cast<E>(i));
    return all;
}

} // namespace app

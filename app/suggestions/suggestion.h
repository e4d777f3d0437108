#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// An artist of the playlist that a search for similar artists starts from, and how often it
// appears there.
struct SuggestionSeed {
    QString name;
    int weight = 0;

    friend bool operator==(const SuggestionSeed&, const SuggestionSeed&) = default;
};

// An artist the user does not have yet, found like one of the playlist's artists (the seed), with
// its best-known album once that has been looked up.
struct Suggestion {
    QString artistId; // the artist's MusicBrainz id
    QString name;
    QString seed;
    std::optional<QString> albumTitle;
    std::optional<QString> releaseGroupId;
    std::optional<QString> coverUrl;

    // The artist's MusicBrainz web page.
    QUrl artistPage() const;
    // The top album's MusicBrainz web page; none without a top album.
    std::optional<QUrl> albumPage() const;

    nlohmann::ordered_json toJson() const;
    static Suggestion fromJson(const nlohmann::json& json);

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

// The music services that a suggested album can be listened to on, in the order they are offered.
enum class ListenService { spotify, tidal, appleMusic, youtubeMusic };

const QList<ListenService>& listenServices();
QString labelOf(ListenService service);
QString toString(ListenService service);
std::optional<ListenService> listenServiceFromString(const QString& name);

// A 30-second clip of a track from the Apple store.
struct ApplePreview {
    QUrl url;

    friend bool operator==(const ApplePreview&, const ApplePreview&) = default;
};

struct ListedTrack {
    QString name;
    std::optional<int> trackNumber;
    std::optional<int> discNumber;
    std::optional<qint64> durationMs;
    std::optional<ApplePreview> preview;

    friend bool operator==(const ListedTrack&, const ListedTrack&) = default;
};

// The tracks of a suggested album (or an artist's popular tracks), as a store or MusicBrainz
// lists them.
struct AlbumListing {
    std::optional<QString> year;
    QList<ListedTrack> tracks;
    std::optional<QUrl> appleMusicUrl; // only in listings from Apple

    friend bool operator==(const AlbumListing&, const AlbumListing&) = default;
};

// Whether an address from outside may be opened or played here: http or https with a host.
bool isWebAddress(const QUrl& url);

} // namespace app

#pragma once

#include "app/suggestions/listen_service.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// An artist of the playlist that a search for similar artists starts from, and its share of the
// seeds' tracks (the weights of one search add up to 1).
struct SuggestionSeed {
    QString name;
    double weight = 0;

    friend bool operator==(const SuggestionSeed&, const SuggestionSeed&) = default;
};

// An artist the user does not have yet, found like one of the playlist's artists (the seed), with
// its best-known album once that has been looked up.
struct Suggestion {
    QString artistId; // the artist's MusicBrainz id
    QString name;     // as ListenBrainz gives it
    QString seed;     // the display name of the seed that contributed most
    std::optional<QString> albumTitle;
    std::optional<QString> releaseGroupId;
    std::optional<QString> coverUrl;

    // The artist's MusicBrainz web page.
    QUrl artistPage() const;
    // The top album's MusicBrainz web page; none without a top album.
    std::optional<QUrl> albumPage() const;
    // What the listening services are searched for: the artist, and the album when there is one.
    QString searchQuery() const;

    nlohmann::ordered_json toJson() const;
    static Suggestion fromJson(const nlohmann::json& json);

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

// A 30-second clip of a track from the Apple store (an https address).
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
    std::optional<QUrl> appleMusicUrl; // the album's (or artist's) Apple page; only in listings from Apple

    friend bool operator==(const AlbumListing&, const AlbumListing&) = default;
};

// Whether an address from outside may be opened or played here: http or https with a host.
bool isWebAddress(const QUrl& url);

} // namespace app

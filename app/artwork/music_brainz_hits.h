#pragma once

#include "app/artwork/name_match.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// One artist of a MusicBrainz artist search.
struct ArtistHit {
    QString id;
    QString name;
    std::optional<QString> disambiguation;
    qint64 score = 0;
    int grade = 0; // a NameMatch value

    friend bool operator==(const ArtistHit&, const ArtistHit&) = default;
};

// One release group of a MusicBrainz release-group search.
struct AlbumHit {
    QString id;
    QString title;
    std::optional<QString> year; // four characters
    qint64 score = 0;
    int grade = 0; // the title's and the artist's NameMatch values added: 2 to 4

    friend bool operator==(const AlbumHit&, const AlbumHit&) = default;
};

// The artists of the answer whose name or sort name matches `name`, best grade first, then
// highest score; ties keep the answer's order. An answer of another shape fails with
// AnswerShapeError.
QList<ArtistHit> rankArtists(const nlohmann::json& answer, const QString& name);

// The release groups whose title matches the album (with or without its edition remarks) and
// whose credit matches the artist (any artist when it is blank), ordered as rankArtists orders.
QList<AlbumHit> rankAlbums(const nlohmann::json& answer, const QString& album, const QString& artist);

// A release group's "artist-credit" list written out as one text, with its join phrases.
QString creditName(const nlohmann::json& credits);

} // namespace app

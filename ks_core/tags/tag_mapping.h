#pragma once

#include "ks_core/tags/audio_metadata.h"
#include "ks_core/tags/file_tags.h"
#include "ks_core/models/credit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// An artist line as displayed and the individual artists it stands for (empty when it names one).
struct ArtistCredits {
    QString line;
    QStringList names;

    friend bool operator==(const ArtistCredits&, const ArtistCredits&) = default;
};

// Maps what the tag reader found in one file (none for a file it could not read) onto a track
// row's fields. The fallbacks stand in for a missing title, album and artist; server files are
// mapped without them.
FileTags fileTagsOf(const std::optional<AudioMetadata>& metadata, const std::optional<QString>& fallbackTitle = {},
                    const std::optional<QString>& fallbackAlbum = {},
                    const std::optional<QString>& fallbackArtist = {});

// The artist line and individual artists from a names text and the separately tagged names.
ArtistCredits creditsFor(const QString& names, const QStringList& tagged);
// The same for album artists, with case-insensitive repeats removed.
ArtistCredits albumCreditsFor(const QString& names, const QStringList& tagged);

// The credits of the reader's credit entries, each name once per role and instrument.
QList<Credit> creditsOf(const std::optional<AudioMetadata>& metadata);

} // namespace ks

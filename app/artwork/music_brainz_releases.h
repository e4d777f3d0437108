#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace app {

// One track of a MusicBrainz release.
struct ReleaseTrack {
    int disc = 1;
    std::optional<int> number;
    QString title;
    std::optional<qint64> lengthMs;

    friend bool operator==(const ReleaseTrack&, const ReleaseTrack&) = default;
};

// The tracks of one release of a release group, with the release's date (empty when unknown).
struct ReleaseTracks {
    QString date;
    QList<ReleaseTrack> tracks;

    friend bool operator==(const ReleaseTracks&, const ReleaseTracks&) = default;
};

// An address that a release links to, with the release's date (empty when unknown).
struct ReleaseLink {
    QString link;
    QString date;

    friend bool operator==(const ReleaseLink&, const ReleaseLink&) = default;
};

// A release group as (id, title).
using ReleaseGroupPick = std::pair<QString, QString>;

// Of a release-group browse with ratings: the studio album (primary type "Album", no secondary
// types) with the most rating votes; of equal votes the one first released, a dated one before
// an undated one, else the first in the answer.
std::optional<ReleaseGroupPick> bestStudioAlbum(const nlohmann::json& answer);

// Of a release browse with recordings: the tracks of the earliest dated release that has media,
// or of the first with media when none is dated.
ReleaseTracks releaseTracksOf(const nlohmann::json& answer);

// Of a release browse with URL relations: every linked address of every release, in order.
QList<ReleaseLink> releaseLinksOf(const nlohmann::json& answer);

} // namespace app

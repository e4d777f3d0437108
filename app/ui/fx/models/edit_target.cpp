/*
 * Turns a track, album or artist into the one shape the metadata editor works on. Each factory
 * copies the display fields first and then fills `values`, where an entry means that the kind
 * offers the field and an empty optional means that the item has no value for it. The small
 * helpers keep that difference by passing a missing value on as none, and value() reads the result
 * back.
 */
#include "app/ui/fx/models/edit_target.h"

#include "ks_core/names.h"

namespace app {

namespace {

using ks::MetadataField;
using ks::MetadataValue;

// Only a missing text becomes none; a text that is present but empty stays a value. The number
// helpers treat zero the same way.
std::optional<MetadataValue> textValue(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return MetadataValue(*text);
}

std::optional<MetadataValue> wholeValue(const std::optional<qint64>& number) {
    if (!number) return std::nullopt;
    return MetadataValue(*number);
}

// Kept apart from wholeValue so that a series part such as 1.5 keeps its fraction.
std::optional<MetadataValue> decimalValue(const std::optional<double>& number) {
    if (!number) return std::nullopt;
    return MetadataValue(*number);
}

// The names of the references, blank ones left out, each as written.
QStringList refNames(const QList<ks::ArtistRef>& refs) {
    QStringList names;
    for (const ks::ArtistRef& ref : refs)
        if (!ref.name.trimmed().isEmpty()) names.append(ref.name);
    return names;
}

// Gathers the names credited in one role and passes them through ks::splitNames, a step that
// refNames does not have. Blank names are not filtered out here.
QStringList roleNames(const ks::Track& track, ks::CreditRole role) {
    QStringList names;
    for (const ks::Credit& credit : track.contributorsAs(role)) names.append(credit.name);
    return ks::splitNames(names);
}

} // namespace

EditTarget EditTarget::ofTrack(const ks::Track& track) {
    EditTarget target;
    target.kind = ks::ItemKind::track;
    target.id = track.id;
    target.library = track.library;
    target.thumb = track.thumb;
    target.file = track.file;
    target.rating = track.rating;
    target.name = track.title;
    target.artistName = track.artistName;
    // Left unset when both lines are equal, so the display does not repeat the name. The
    // albumArtist entry in `values` is filled without regard to this comparison.
    if (track.albumArtist && *track.albumArtist != track.artistName) target.albumArtist = track.albumArtist;
    target.albumId = track.albumId;
    target.genres = track.genres;
    // A copy of the whole track as it was at creation; later changes to `values` do not reach it.
    target.track = track;

    QStringList albumArtists = refNames(track.albumArtists);
    // The plain line stands in only when there are no references at all. With neither, the value
    // is an empty list, not none.
    if (track.albumArtists.isEmpty()) albumArtists = track.albumArtist ? QStringList{*track.albumArtist} : QStringList{};
    ks::MetadataValues& v = target.values;
    v[MetadataField::title] = MetadataValue(track.title);
    v[MetadataField::sortTitle] = MetadataValue(track.sortTitle);
    v[MetadataField::artist] = MetadataValue(refNames(track.credits()));
    v[MetadataField::album] = MetadataValue(track.albumTitle);
    v[MetadataField::albumArtist] = MetadataValue(albumArtists);
    v[MetadataField::year] = wholeValue(track.year);
    v[MetadataField::trackNumber] = wholeValue(track.index);
    v[MetadataField::discNumber] = wholeValue(track.discNumber);
    // The composers as a list taken from the credits, while the narrator entry below takes
    // track.composer() as a single text.
    v[MetadataField::composer] = MetadataValue(roleNames(track, ks::CreditRole::composer));
    v[MetadataField::genres] = MetadataValue(track.genres);
    // A book's narrator is read and written as its composer line.
    v[MetadataField::narrator] = textValue(track.composer());
    v[MetadataField::series] = textValue(track.series);
    v[MetadataField::seriesPart] = decimalValue(track.seriesPart);
    v[MetadataField::conductor] = MetadataValue(roleNames(track, ks::CreditRole::conductor));
    v[MetadataField::lyricist] = MetadataValue(roleNames(track, ks::CreditRole::lyricist));
    v[MetadataField::grouping] = textValue(track.grouping);
    v[MetadataField::discSubtitle] = textValue(track.discSubtitle);
    v[MetadataField::originalYear] = wholeValue(track.originalYear);
    v[MetadataField::moods] = MetadataValue(track.moods);
    v[MetadataField::comment] = textValue(track.comment);
    v[MetadataField::bpm] = wholeValue(track.bpm);
    return target;
}

// Leaves file, albumId, albumArtist and track unset, so code that handles all kinds must check
// them before use.
EditTarget EditTarget::ofAlbum(const ks::Album& album) {
    EditTarget target;
    target.kind = ks::ItemKind::album;
    target.id = album.id;
    target.library = album.library;
    target.thumb = album.thumb;
    target.rating = album.rating;
    target.name = album.title;
    target.artistName = album.artistName;
    target.genres = album.genres;

    ks::MetadataValues& v = target.values;
    v[MetadataField::title] = MetadataValue(album.title);
    v[MetadataField::sortTitle] = MetadataValue(album.sortTitle);
    // An album's credits go under albumArtist, whereas ofTrack puts a track's credits under
    // artist.
    v[MetadataField::albumArtist] = MetadataValue(refNames(album.credits()));
    v[MetadataField::compilation] = MetadataValue(album.compilation);
    v[MetadataField::year] = wholeValue(album.year);
    v[MetadataField::genres] = MetadataValue(album.genres);
    v[MetadataField::summary] = textValue(album.summary);
    v[MetadataField::narrator] = textValue(album.narrator);
    v[MetadataField::series] = textValue(album.series);
    v[MetadataField::seriesPart] = decimalValue(album.seriesPart);
    v[MetadataField::releaseType] = textValue(album.releaseType);
    v[MetadataField::originalYear] = wholeValue(album.originalYear);
    v[MetadataField::label] = textValue(album.label);
    return target;
}

EditTarget EditTarget::ofArtist(const ks::Artist& artist) {
    EditTarget target;
    target.kind = ks::ItemKind::artist;
    target.id = artist.id;
    target.library = artist.library;
    target.thumb = artist.thumb;
    target.background = artist.background;
    target.rating = artist.rating;
    target.name = artist.name;
    target.artistName = artist.name;

    ks::MetadataValues& v = target.values;
    // An artist has no field of its own for the name: it is edited as the title, and its sort name
    // as the sort title.
    v[MetadataField::title] = MetadataValue(artist.name);
    v[MetadataField::sortTitle] = MetadataValue(artist.sortName);
    v[MetadataField::summary] = textValue(artist.summary);
    return target;
}

// There are two levels of absence: a null pointer when there is no entry, and an entry whose
// optional is empty. Both come back as none, so a caller that must tell them apart has to look in
// `values`.
std::optional<ks::MetadataValue> EditTarget::value(ks::MetadataField field) const {
    const std::optional<ks::MetadataValue>* entry = ks::fieldEntry(values, field);
    return entry ? *entry : std::nullopt;
}

} // namespace app

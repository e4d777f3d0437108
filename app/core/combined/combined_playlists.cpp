/*
 * Gathers and creates playlists across the sources, tells which metadata fields an item can take
 * or has kept here, and turns picture keys into addresses. An id carries the tag of its source:
 * the methods read the tag to find the source, hand it raw ids, and tag the playlists that come
 * back. Items under openedTag are left out of everything that concerns kept tags. The free
 * functions at the end build on the public methods to answer for a selection or a single item.
 */
#include "app/core/combined/combined_backend.h"

#include "ks_core/base/error.h"

namespace app {
namespace {

using ks::MetadataField;

// The fields of an item that the kept-tags store can hold, by kind.
const ks::MetadataFieldSet& keepableFields(ks::ItemKind kind) {
    // The sets are built on the first call and live until the program ends, so the returned
    // reference stays valid. None of them holds rating, although setRating keeps one for made-up
    // artists.
    static const ks::MetadataFieldSet artist{MetadataField::title, MetadataField::sortTitle, MetadataField::summary};
    static const ks::MetadataFieldSet album{
        MetadataField::title,   MetadataField::sortTitle,    MetadataField::albumArtist, MetadataField::compilation,
        MetadataField::year,    MetadataField::genres,       MetadataField::summary,     MetadataField::narrator,
        MetadataField::series,  MetadataField::seriesPart,   MetadataField::releaseType, MetadataField::originalYear,
        MetadataField::label};
    static const ks::MetadataFieldSet track{
        MetadataField::title,       MetadataField::sortTitle,    MetadataField::artist,     MetadataField::album,
        MetadataField::albumArtist, MetadataField::year,         MetadataField::trackNumber, MetadataField::discNumber,
        MetadataField::genres,      MetadataField::composer,     MetadataField::narrator,   MetadataField::series,
        MetadataField::seriesPart,  MetadataField::conductor,    MetadataField::lyricist,   MetadataField::grouping,
        MetadataField::discSubtitle, MetadataField::originalYear, MetadataField::moods,     MetadataField::comment,
        MetadataField::bpm};
    // The return after the switch serves tracks and doubles as the fallback, so a kind without a
    // case of its own gets the track set.
    switch (kind) {
    case ks::ItemKind::artist: return artist;
    case ks::ItemKind::album: return album;
    case ks::ItemKind::track: break;
    }
    return track;
}

// Lets keptFields walk the enum by number. This needs values that run from 0 without gaps and
// rating as the last one; a field added after rating would not be looked at.
constexpr int fieldCount = int(MetadataField::rating) + 1;

// A tag that stands for ids without one when the tags of a new playlist's tracks are gathered.
const QString noTag = QStringLiteral("none");

} // namespace

// No library scope is given and the lambda ignores its filter. Lists are joined in answer order
// without merging, so two sources that both have a playlist "Mix" give two entries with different
// tagged ids.
QCoro::Task<QList<ks::Playlist>> CombinedBackend::playlists() {
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter) { return source.playlists(); };
    const Answers<QList<ks::Playlist>> answers = co_await each(std::nullopt, ask, true);
    QList<ks::Playlist> all;
    for (const auto& [tag, playlists] : answers)
        for (const ks::Playlist& playlist : playlists) all.append(withMappedIds(playlist, tagger(tag)));
    co_return all;
}

QStringList CombinedBackend::playlistHomes() const {
    QStringList homes;
    for (const TaggedSource& each : sources()) homes.append(each.tag);
    return homes;
}

// Picks the tag of the source that gets a new playlist. The tracks decide first: if all are from
// "a", the answer is "a" even when home says "b". With no tracks, home counts, then the first
// entry of servers_, then the folders. Ids without a tag form a group of their own, so one of them
// beside a tagged track is refused as a mix.
QString CombinedBackend::homeFor(const QStringList& trackIds, const std::optional<QString>& home) const {
    QStringList tags;
    for (const QString& id : trackIds) {
        const QString tag = tagOf(id).value_or(noTag);
        if (!tags.contains(tag)) tags.append(tag);
    }
    if (tags.size() > 1)
        throw MixedSourcesException(QStringLiteral("A playlist holds tracks from one place: these come from ") +
                                    names(tags) + QLatin1Char('.'));
    // When all ids lack a tag the answer is "s", without a look at home or servers_;
    // createPlaylist throws if no source has that tag.
    if (tags.size() == 1) return tags.first() == noTag ? QStringLiteral("s") : tags.first();
    if (home) return *home;
    if (!servers_.empty()) return servers_.begin()->first;
    return folderTag;
}

QCoro::Task<ks::Playlist> CombinedBackend::createPlaylist(QString name, QStringList trackIds) {
    co_return co_await createPlaylist(std::move(name), std::move(trackIds), std::nullopt);
}

// The home is settled before the source is asked, so a mixed list fails with nothing created. The
// new playlist is tagged with that same home, which lets later calls route its id back to the
// source.
QCoro::Task<ks::Playlist> CombinedBackend::createPlaylist(QString name, QStringList trackIds,
                                                          std::optional<QString> home) {
    const QString tag = homeFor(trackIds, home);
    ks::MusicBackend* source = byTag(tag);
    if (!source) throw ks::Error(QStringLiteral("No connected source for a new playlist"));
    QStringList rawIds;
    for (const QString& id : trackIds) rawIds.append(raw(id));
    const ks::Playlist made = co_await source->createPlaylist(std::move(name), std::move(rawIds));
    co_return withMappedIds(made, tagger(tag));
}

// The playlist's tag alone picks the source. The itemId is the entry's id as playlistItems hands
// it out, not the track's id.
QCoro::Task<void> CombinedBackend::removeFromPlaylist(QString playlistId, QString itemId) {
    const Route to = route(playlistId);
    co_await to.source->removeFromPlaylist(to.raw, raw(itemId));
}

// A union: a field is in it as soon as one source takes it, so it promises nothing about a given
// item. Ask editableFieldsFor for that.
ks::MetadataFieldSet CombinedBackend::editableFields(ks::ItemKind kind) const {
    ks::MetadataFieldSet fields;
    for (const TaggedSource& each : sources()) fields.unite(each.source->editableFields(kind));
    return fields;
}

// With a kept-tags store, an item of a connected source offers every keepable field, whatever the
// source itself stores, because the rest can be kept here. Otherwise the source's own fields are
// the limit.
ks::MetadataFieldSet CombinedBackend::editableFieldsFor(const QString& id, ks::ItemKind kind) const {
    if (keptTags_ && tagOf(id) != openedTag && ownerOf(id)) return keepableFields(kind);
    return sourceTakes(id, kind);
}

ks::MetadataFieldSet CombinedBackend::sourceTakes(const QString& id, ks::ItemKind kind) const {
    ks::MusicBackend* owner = ownerOf(id);
    if (!owner) return {};
    // For a made-up artist the track fields decide: its title can be changed only where the source
    // can edit the artist of tracks, and no other artist field is offered.
    if (kind == ks::ItemKind::artist && isMadeUpArtist(id)) {
        if (owner->editableFields(ks::ItemKind::track).contains(MetadataField::artist)) return {MetadataField::title};
        return {};
    }
    return owner->editableFields(kind);
}

// Names the fields whose shown value is a kept one. For a track with an album id, three fields
// kept on the album count too, as they are laid over its tracks. The album's title becomes the
// track's album field: an album that keeps title and label adds just album to the track's set.
ks::MetadataFieldSet CombinedBackend::keptFields(const QString& id, ks::ItemKind kind,
                                                 const std::optional<QString>& albumId) const {
    const std::optional<QString> tag = tagOf(id);
    if (!keeping() || !tag || *tag == openedTag) return {};
    ks::MusicBackend* owner = byTag(*tag);
    if (!owner) return {};
    const QSet<QString> kept = keptTags_->keptFieldNames(owner->sourceId(), kind, raw(id));
    ks::MetadataFieldSet fields;
    for (int each = 0; each < fieldCount; ++each) {
        const auto field = MetadataField(each);
        if (kept.contains(ks::toString(field))) fields.insert(field);
    }
    if (kind != ks::ItemKind::track || !albumId) return fields;
    const std::optional<QString> albumTag = tagOf(*albumId);
    // The album is looked up by its own tag; if that leads to no source, the track's own kept
    // fields are still returned.
    ks::MusicBackend* albumOwner = albumTag && *albumTag != openedTag ? byTag(*albumTag) : nullptr;
    if (!albumOwner) return fields;
    const QSet<QString> album = keptTags_->keptFieldNames(albumOwner->sourceId(), ks::ItemKind::album, raw(*albumId));
    if (album.contains(ks::toString(MetadataField::albumArtist))) fields.insert(MetadataField::albumArtist);
    if (album.contains(ks::toString(MetadataField::title))) fields.insert(MetadataField::album);
    if (album.contains(ks::toString(MetadataField::originalYear))) fields.insert(MetadataField::originalYear);
    return fields;
}

// Moods are compared without regard to case and the first spelling met wins: "Calm" followed by
// "calm" gives one entry, "Calm". The order follows the sources, then the store.
QStringList CombinedBackend::keptMoods() const {
    if (!keptTags_) return {};
    QStringList moods;
    QSet<QString> seen;
    for (const TaggedSource& each : sources()) {
        const QStringList kept =
            keptTags_->keptNames(each.source->sourceId(), ks::ItemKind::track, MetadataField::moods);
        for (const QString& mood : kept) {
            const QString key = mood.toLower();
            if (seen.contains(key)) continue;
            seen.insert(key);
            moods.append(mood);
        }
    }
    return moods;
}

// Drops the kept values of these fields and keeps nothing new. Ids are grouped so that each source
// id gets one write: two items of one source and one of another make two updates. Ids without a
// connected source are skipped silently.
QCoro::Task<void> CombinedBackend::useSource(ks::ItemKind kind, QStringList ids, QList<ks::MetadataField> fields) {
    if (!keptTags_) co_return;
    QStringList sourceIds;
    QHash<QString, QStringList> rawIds;
    for (const QString& id : ids) {
        const std::optional<QString> tag = tagOf(id);
        if (!tag || *tag == openedTag) continue;
        ks::MusicBackend* owner = byTag(*tag);
        if (!owner) continue;
        const QString sourceId = owner->sourceId();
        // Must come before the next line, whose operator[] inserts the key. The separate list
        // remembers the order in which sources were first met, which a QHash does not.
        if (!rawIds.contains(sourceId)) sourceIds.append(sourceId);
        rawIds[sourceId].append(raw(id));
    }
    for (const QString& sourceId : sourceIds) {
        // Tested again in each round because the store may have been taken away during the
        // previous await. A failed write ends the loop, leaving earlier sources written and later
        // ones untouched.
        if (!keptTags_) co_return;
        QCoro::Task<void> write = keptTags_->update(sourceId, kind, rawIds.value(sourceId), fields, {});
        co_await write;
    }
}

std::optional<QUrl> CombinedBackend::imageUri(const QString& pictureKey, int sizePx) const {
    if (pictureKey.isEmpty()) return std::nullopt;
    ks::MusicBackend* owner = ownerOf(pictureKey);
    if (!owner) return std::nullopt;
    // The tag has to come off first, as the photo prefix stands at the start of the raw key. Keys
    // without the prefix belong to the source.
    const QString rawKey = raw(pictureKey);
    if (!rawKey.startsWith(photoPrefix)) return owner->imageUri(rawKey, sizePx);
    // Only a picture the photos map lists gets an address: the key comes from outside (a server's
    // thumb can be any text) and must never name another file.
    const QString fileName = rawKey.mid(photoPrefix.size());
    if (!photos_ || !photos_->holds(owner->sourceId(), fileName)) return std::nullopt;
    return photos_->uriOf(owner->sourceId(), fileName);
}

std::optional<QUrl> CombinedBackend::backgroundUri(const QString& backgroundKey, int widthPx) const {
    if (backgroundKey.isEmpty()) return std::nullopt;
    ks::MusicBackend* owner = ownerOf(backgroundKey);
    if (!owner) return std::nullopt;
    return owner->backgroundUri(raw(backgroundKey), widthPx);
}

// One shared field is enough: for title and moods, an item whose source takes just the title is
// listed. It asks sourceTakes because editableFieldsFor would also count fields that are merely
// kept here.
QStringList savedOnSource(const CombinedBackend& combined, ks::ItemKind kind, const QStringList& ids,
                          const ks::MetadataFieldSet& fields) {
    QStringList saved;
    for (const QString& id : ids)
        if (combined.sourceTakes(id, kind).intersects(fields)) saved.append(id);
    return saved;
}

// Without a connected owner, the combined library's general answer stands in. keepsPicture adds
// the artists whose pictures are kept on this computer.
bool canSetArtworkOf(const CombinedBackend& combined, const QString& id, ks::ItemKind kind) {
    const ks::MusicBackend* owner = combined.ownerOf(id);
    const bool byOwner = owner ? owner->canSetArtwork(kind) : combined.canSetArtwork(kind);
    return byOwner || combined.keepsPicture(id, kind);
}

// Asked apart from setting, since a source may answer the two differently; a picture kept here can
// be both set and removed.
bool canRemoveArtworkOf(const CombinedBackend& combined, const QString& id, ks::ItemKind kind) {
    const ks::MusicBackend* owner = combined.ownerOf(id);
    const bool byOwner = owner ? owner->canRemoveArtwork(kind) : combined.canRemoveArtwork(kind);
    return byOwner || combined.keepsPicture(id, kind);
}

} // namespace app

/*
 * Replaces one artist entry that stands for several artists by the separate names, and offers the
 * menu entries to do and undo it. ArtistSeparation::show() reads the artist's albums and tracks,
 * decides whether the source can store the change, and opens a dialog on a SeparateArtistsModel.
 * The model's separating() then either writes album and track artists to the source with write(),
 * or stores a split on this device with keep(). If the artist was turned off, turnOff() carries
 * that over to the new names. The names travel back as the model's result, which stays empty when
 * the dialog closes without a separation.
 */
#include "app/ui/info/artist_separation.h"

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_ids.h"
#include "app/state/library_listings.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/controls/tag_field_rules.h"
#include "ks_core/artist_split.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/names.h"

#include <QQmlEngine>

#include <vector>

namespace app {

using ks::ItemKind;
using ks::MetadataField;

namespace {

// Both sides of a comparison go through this, so names match regardless of case and outer spaces.
QString folded(const QString& text) { return text.trimmed().toLower(); }

// An equal name is enough even where ids differ or the credit has no id.
bool isTheArtist(const ks::ArtistRef& ref, const ks::Artist& artist) {
    return (ref.id && *ref.id == artist.id) || folded(ref.name) == folded(artist.name);
}

// Items that take the same new list, in the order the first of them is met.
struct EditGroup {
    QString libraryId;
    QStringList names;
    QStringList ids;
};

// Gathers ids so that one edit serves many items: 12 albums in one library that get the same names
// become a single group of 12 ids. The order of names counts, so the same names in another order
// form a group of their own.
void addTo(std::vector<EditGroup>& groups, const QString& libraryId, const QStringList& names, const QString& id) {
    for (EditGroup& group : groups) {
        if (group.libraryId == libraryId && group.names == names) {
            group.ids.append(id);
            return;
        }
    }
    groups.push_back({libraryId, names, {id}});
}

// A free coroutine with parameters by value, so that the data lives in its own frame and not in
// the menu entry that started it. No result means nothing was separated, and the callback is not
// called.
QCoro::Task<void> separateFromMenu(ArtistSeparation::Services services, ks::Artist artist,
                                   std::function<void(const QStringList&)> separated) {
    QCoro::Task<std::optional<QStringList>> showing = ArtistSeparation::show(std::move(services), std::move(artist));
    const std::optional<QStringList> names = co_await std::move(showing);
    if (names && separated) separated(*names);
}

} // namespace

QString ArtistSeparation::dialogFile() { return QStringLiteral("qrc:/Kestrand/ui/info/SeparateArtistsDialog.qml"); }

QList<FxMenuEntry> ArtistSeparation::entries(const Services& services, const ks::Artist& artist, const Steps& steps) {
    ArtistSplits* splits = services.splits;
    if (!splits) return {};
    QList<ArtistSplit> concerning;
    QStringList keys;
    // The artist's own split comes first, then the splits that name this artist as one of the
    // parts; the keys keep a split found both ways from being listed twice.
    if (const auto own = splits->all().find(artist.id); own != splits->all().end()) {
        concerning.append(own->second);
        keys.append(own->second.id);
    }
    for (const ArtistSplit& split : splits->naming(artist.id)) {
        if (keys.contains(split.id)) continue;
        concerning.append(split);
        keys.append(split.id);
    }
    QList<FxMenuEntry> entries;
    // Both entries can appear together: an artist who is a part of another entry's split, but not
    // split themselves, can be separated further, and that other split can be undone.
    if (!splits->isSplit(artist.id)) {
        FxMenuEntry separate{.label = QStringLiteral("Separate artists…"), .icon = QStringLiteral("people")};
        separate.onTap = [services, artist, separated = steps.separated] {
            ks::runDetached(separateFromMenu(services, artist, separated), QStringLiteral("artists not separated: "));
        };
        entries.append(separate);
    }
    if (!concerning.isEmpty()) {
        FxMenuEntry undo{.label = QStringLiteral("Undo separation"), .icon = QStringLiteral("undo")};
        // The entry may be tapped after the store is gone, so it holds a guarded pointer and tests
        // it on tap.
        const QPointer<ArtistSplits> store = splits;
        undo.onTap = [store, keys, concerning, undone = steps.undone] {
            if (!store) return;
            // The lambda captures nothing and takes all as parameters: a coroutine copies its
            // parameters into its frame, while captures would die with the lambda object at the
            // end of the tap.
            const auto undoing = [](QPointer<ArtistSplits> store, QStringList keys, QList<ArtistSplit> concerning,
                                    std::function<void(const QList<ArtistSplit>&)> undone) -> QCoro::Task<void> {
                QCoro::Task<void> removing = store->undo(keys);
                co_await std::move(removing);
                // Runs only after the removal has finished; if that throws, the callback is
                // skipped.
                if (undone) undone(concerning);
            };
            ks::runDetached(undoing(store, keys, concerning, undone), QStringLiteral("separation not undone: "));
        };
        entries.append(undo);
    }
    return entries;
}

// The track's whole artist text is tested before the single credits, so a track shown under
// exactly this name counts even if its credits list the artists apart.
bool ArtistSeparation::credits(const ks::Track& track, const ks::Artist& artist) {
    const QString name = folded(artist.name);
    if (folded(track.artistName) == name) return true;
    for (const ks::ArtistRef& credit : track.credits())
        if (isTheArtist(credit, artist)) return true;
    return false;
}

// Puts the new names where the artist stood and leaves the other album artists in place. With
// artists "X & Y" and "Z", and names X and Y, walked becomes X, Y, Z. An album with at most one
// listed artist, or with several of whom none matches, takes the new names as they are.
QStringList ArtistSeparation::albumArtists(const ks::Album& album, const ks::Artist& artist, const QStringList& names) {
    const bool credited = std::any_of(album.artists.begin(), album.artists.end(),
                                      [&artist](const ks::ArtistRef& ref) { return isTheArtist(ref, artist); });
    if (album.artists.size() <= 1 || !credited) return names;
    QStringList walked;
    for (const ks::ArtistRef& ref : album.artists) {
        if (isTheArtist(ref, artist)) walked.append(names);
        else walked.append(ref.name);
    }
    return ks::splitNames(walked);
}

// Tells the user where the change will end up, in the order the cases narrow: files, a server,
// this device. The wording for tracks uses the count read in show().
QString ArtistSeparation::where(const SeparationInputs& inputs) {
    if (inputs.writable && inputs.local)
        return inputs.tracks.size() == 1 ? QStringLiteral("Written to the file of its one track.")
                                         : QStringLiteral("Written to the files of its %1 tracks.").arg(inputs.tracks.size());
    if (inputs.writable) {
        QString line = QStringLiteral("Saved on %1.").arg(inputs.sourceName);
        if (inputs.jellyfin) line += QStringLiteral(" A full metadata refresh there puts the files’ artists back.");
        return line;
    }
    // No albums here means that the artist has none or that they were not read because the source
    // can change neither artist field; otherwise the albums are what stands in the way.
    if (inputs.albums.isEmpty())
        return QStringLiteral("%1 cannot change who a song is by, so Kestrand keeps this on this device. Other apps still "
                              "show %2.")
            .arg(inputs.sourceName, inputs.artist.name);
    return QStringLiteral("%1 keeps one artist per album, so Kestrand keeps this on this device. Other apps still show %2.")
        .arg(inputs.sourceName, inputs.artist.name);
}

QCoro::Task<std::optional<QStringList>> ArtistSeparation::show(Services services, ks::Artist artist) {
    CombinedBackend* combined = services.library ? services.library() : nullptr;
    if (!combined || !services.show) co_return std::nullopt;
    // The raw pointer is good only up to the first wait; after each one this guarded pointer tells
    // whether the library still exists.
    const QPointer<CombinedBackend> library = combined;
    ks::MusicBackend* owner = combined->ownerOf(artist.id);
    SeparationInputs inputs;
    inputs.artist = artist;
    inputs.sourceName = owner ? owner->displayName() : combined->displayName();
    inputs.local = ids::tagOf(artist.id) == folderTag;
    inputs.jellyfin = dynamic_cast<JellyfinBackend*>(owner) != nullptr;
    const bool albumArtists = owner && owner->editableFields(ItemKind::album).contains(MetadataField::albumArtist);
    inputs.writesTrackArtists = owner && owner->editableFields(ItemKind::track).contains(MetadataField::artist);
    // When neither field can be edited, nothing is read: writable stays unset and the names will
    // be kept on this device.
    if (albumArtists || inputs.writesTrackArtists) {
        try {
            QCoro::Task<QList<ks::Album>> reading = combined->albumsForArtist(artist.id);
            inputs.albums = co_await std::move(reading);
            if (!library) co_return std::nullopt;
            // Albums decide when there are any: the source must then accept an album artist, and
            // being able to change track artists alone is not enough. Without albums, the track
            // artist field decides.
            inputs.writable = inputs.albums.isEmpty() ? inputs.writesTrackArtists : albumArtists;
            if (inputs.writable) {
                QCoro::Task<QList<ks::Track>> listing = library->tracksForArtist(artist.id);
                inputs.tracks = co_await std::move(listing);
                if (!library) co_return std::nullopt;
                // With no album to edit, at least one track must credit the artist; otherwise a
                // write would change nothing, so the split is kept on the device instead.
                if (inputs.albums.isEmpty() &&
                    std::none_of(inputs.tracks.begin(), inputs.tracks.end(),
                                 [&artist](const ks::Track& track) { return credits(track, artist); }))
                    inputs.writable = false;
            }
        } catch (...) {
            // A failed read ends the attempt with a message and no dialog, since the choice
            // between writing and keeping could rest on half the data.
            if (services.tell)
                services.tell(QStringLiteral("Could not read %1: %2").arg(artist.name, ks::messageOf(std::current_exception())));
            co_return std::nullopt;
        }
    }
    if (!inputs.writable) inputs.tracks.clear();

    auto* model = new SeparateArtistsModel(services, std::move(inputs));
    // The parentless model must not fall to the QML engine's garbage collector while the dialog
    // uses it; it is released below with deleteLater().
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    const QPointer<SeparateArtistsModel> shown = model;
    // Not awaited, so the dialog opens at once and the suggestions arrive later through changed().
    ks::runDetached(model->readKnown(), QStringLiteral("known artists not read: "));
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}};
    QCoro::Task<QVariant> showing = services.show(dialogFile(), properties);
    co_await std::move(showing);
    // Read before the model is released. A model destroyed during the wait gives no names, the
    // same as a cancelled dialog.
    std::optional<QStringList> names = shown ? shown->result() : std::nullopt;
    if (shown) shown->deleteLater();
    co_return names;
}

SeparateArtistsModel::SeparateArtistsModel(ArtistSeparation::Services services, SeparationInputs inputs, QObject* parent)
    : QObject(parent), services_(std::move(services)), inputs_(std::move(inputs)) {
    // The field starts with a proposed split joined by "; ", which list() takes apart again after
    // the user's edits.
    names_ = ks::suggestedSplit(inputs_.artist.name).join(QStringLiteral("; "));
}

SeparateArtistsModel::~SeparateArtistsModel() { *alive_ = false; }

// Input is ignored while a separation runs, so the text shown stays the one being applied.
void SeparateArtistsModel::setNames(const QString& names) {
    if (names == names_ || busy_) return;
    names_ = names;
    Q_EMIT changed();
}

QString SeparateArtistsModel::where() const { return ArtistSeparation::where(inputs_); }

QString SeparateArtistsModel::separateLabel() const {
    return busy_ ? QStringLiteral("Separating…") : QStringLiteral("Separate");
}

QStringList SeparateArtistsModel::list() const { return ks::splitNames({names_}); }

QCoro::Task<void> SeparateArtistsModel::readKnown() {
    const std::shared_ptr<bool> alive = alive_;
    CombinedBackend* combined = services_.library ? services_.library() : nullptr;
    if (!combined) co_return;
    // Without a version service the listing is asked for as version 0.
    const qint64 version = services_.libraryVersion ? services_.libraryVersion() : 0;
    QStringList known;
    try {
        QCoro::Task<QStringList> reading =
            knownArtists(LibraryListings::of(*combined, version), QSet<QString>{inputs_.artist.library.id});
        known = co_await std::move(reading);
    } catch (...) {
        co_return; // no suggestions
    }
    // The model can be gone when the names arrive; the shared flag is tested before any member is
    // touched.
    if (!*alive) co_return;
    const QString own = folded(inputs_.artist.name);
    // The artist being separated is no sensible suggestion for its own parts.
    known.removeIf([&own](const QString& name) { return name.toLower() == own; });
    suggestions_ = known;
    Q_EMIT changed();
}

void SeparateArtistsModel::separate() {
    if (!canSeparate()) return;
    ks::runDetached(separating(), QStringLiteral("artists not separated: "));
}

// Runs the whole separation and turns any exception into the error text. Busy is set before the
// first wait, and the names are read once here, so every later step works with the same list.
QCoro::Task<void> SeparateArtistsModel::separating() {
    const std::shared_ptr<bool> alive = alive_;
    busy_ = true;
    error_.clear();
    Q_EMIT changed();
    const QStringList names = list();
    // Asked before anything is changed, as the separation itself may alter what is known of the
    // artist.
    const bool wasOff = services_.turnedOff && services_.turnedOff->isOff(ItemKind::artist, inputs_.artist.id);
    std::optional<QString> failure;
    try {
        if (inputs_.writable) {
            auto written = std::make_shared<QSet<QString>>();
            std::exception_ptr stopped;
            try {
                QCoro::Task<void> writing = write(names, written);
                co_await std::move(writing);
            } catch (...) {
                // The exception is stored rather than handled here because co_await is not allowed
                // in a catch block, and the announcement and index refresh must still run. It is
                // thrown again after them, so the user sees the failure.
                stopped = std::current_exception();
            }
            // What was written stays written: every view hears of it, failure or not.
            if (services_.announce) services_.announce(*written);
            // Fetched anew, since the library may have changed or closed while the writes were
            // awaited.
            CombinedBackend* combined = services_.library ? services_.library() : nullptr;
            if (auto* indexing = combined ? dynamic_cast<ArtistsIndexing*>(combined->artistsIndex()) : nullptr) {
                const QStringList ids(written->begin(), written->end());
                QCoro::Task<void> refreshing = indexing->refreshArtists(ids);
                co_await std::move(refreshing);
            }
            if (stopped) std::rethrow_exception(stopped);
        } else {
            QCoro::Task<void> keeping = keep(names);
            co_await std::move(keeping);
        }
        // Reached only when writing or keeping succeeded, so an artist that could not be separated
        // stays turned off as before.
        if (*alive && wasOff) {
            QCoro::Task<void> hiding = turnOff(names);
            co_await std::move(hiding);
        }
    } catch (...) {
        failure = ks::messageOf(std::current_exception());
    }
    if (!*alive) co_return;
    busy_ = false;
    if (failure) {
        error_ = QStringLiteral("Could not separate: ") + *failure;
        Q_EMIT changed();
        co_return;
    }
    // Set before finished(), so that show() finds the names when the dialog closes.
    result_ = names;
    Q_EMIT changed();
    Q_EMIT finished();
}

// Sends the album artists first, then the track artists, one edit per group. The ids go into a
// shared set instead of a return value, because an exception would lose a return value and the
// caller needs the part that was done.
QCoro::Task<void> SeparateArtistsModel::write(QStringList names, std::shared_ptr<QSet<QString>> written) {
    CombinedBackend* combined = services_.library ? services_.library() : nullptr;
    if (!combined) throw ks::Error(QStringLiteral("No library is open."));
    const QPointer<CombinedBackend> library = combined;
    const ks::Artist& artist = inputs_.artist;
    // The artist is entered before any edit, so views showing it are told even if the first write
    // fails.
    written->insert(artist.id);

    std::vector<EditGroup> albumGroups;
    for (const ks::Album& album : inputs_.albums)
        addTo(albumGroups, album.library.id, ArtistSeparation::albumArtists(album, artist, names), album.id);
    for (const EditGroup& group : albumGroups) {
        if (!library) throw ks::Error(QStringLiteral("The library closed."));
        ks::MetadataEdit edit{ItemKind::album, group.ids, group.libraryId, {{MetadataField::albumArtist, group.names}}, {}};
        QCoro::Task<void> saving = library->updateMetadata(std::move(edit));
        co_await std::move(saving);
        // Entered only after the wait, so a group whose edit throws is not reported as written.
        for (const QString& id : group.ids) written->insert(id);
    }

    // The source may take album artists but no track artists; the work is then complete.
    if (!inputs_.writesTrackArtists) co_return;
    std::vector<EditGroup> trackGroups;
    for (const ks::Track& track : inputs_.tracks) {
        if (!ArtistSeparation::credits(track, artist)) continue;
        QStringList artists;
        // A track shown under just this artist gets the new names outright. Any other track that
        // credits the artist hands over its full credit list, so that its other artists are taken
        // into account.
        if (folded(track.artistName) == folded(artist.name)) {
            artists = names;
        } else {
            QStringList credited;
            for (const ks::ArtistRef& credit : track.credits()) credited.append(credit.name);
            artists = ks::creditsWith(credited, artist.name, names);
        }
        addTo(trackGroups, track.library.id, artists, track.id);
    }
    for (const EditGroup& group : trackGroups) {
        if (!library) throw ks::Error(QStringLiteral("The library closed."));
        ks::MetadataEdit edit{ItemKind::track, group.ids, group.libraryId, {{MetadataField::artist, group.names}}, {}};
        QCoro::Task<void> saving = library->updateMetadata(std::move(edit));
        co_await std::move(saving);
        for (const QString& id : group.ids) written->insert(id);
    }
}

// Looks a name up in the artist's own library. With keepAny any match will do; without it, a match
// that is the artist being separated or a made-up one counts as none, so that a split does not
// point back at itself.
QCoro::Task<std::optional<QString>> SeparateArtistsModel::idNamed(QString name, bool keepAny) {
    CombinedBackend* combined = services_.library ? services_.library() : nullptr;
    if (!combined) co_return std::nullopt;
    QCoro::Task<std::optional<ks::Artist>> finding = combined->artistNamed(name, inputs_.artist.library);
    const std::optional<ks::Artist> found = co_await std::move(finding);
    if (!found) co_return std::nullopt;
    if (keepAny) co_return found->id;
    if (found->id == inputs_.artist.id || CombinedBackend::isMadeUpArtist(found->id)) co_return std::nullopt;
    co_return found->id;
}

QCoro::Task<void> SeparateArtistsModel::keep(QStringList names) {
    const std::shared_ptr<bool> alive = alive_;
    // Thrown rather than skipped, so that separating() shows an error instead of reporting success
    // with nothing stored.
    if (!services_.splits) throw ks::Error(QStringLiteral("Separations cannot be kept on this device now."));
    const QPointer<ArtistSplits> splits = services_.splits;
    ArtistSplit split{inputs_.artist.id, inputs_.artist.name, inputs_.artist.library.id, {}};
    for (const QString& name : names) {
        QCoro::Task<std::optional<QString>> finding = idNamed(name, false);
        const std::optional<QString> id = co_await std::move(finding);
        if (!*alive) co_return;
        // A name without a match is still stored, just without an id, so the split holds every
        // name in the order typed.
        split.names.append(SplitName{name, id});
    }
    if (!splits) co_return;
    QCoro::Task<void> keeping = splits->set(std::move(split));
    co_await std::move(keeping);
}

// Passes the turned-off state from the old entry to its parts, so music the user had hidden does
// not return under the new names.
QCoro::Task<void> SeparateArtistsModel::turnOff(QStringList names) {
    const std::shared_ptr<bool> alive = alive_;
    const QPointer<TurnedOff> store = services_.turnedOff;
    if (!store) co_return;
    const ks::Artist& artist = inputs_.artist;
    QList<OffItem> parts;
    for (const QString& name : names) {
        QCoro::Task<std::optional<QString>> finding = idNamed(name, true);
        const std::optional<QString> found = co_await std::move(finding);
        if (!*alive || !store) co_return;
        // A part with no artist entry yet gets the id made from library and name, so it can be
        // turned off all the same.
        const QString id = found ? *found : ids::madeUpArtistId(artist.library.id, name);
        parts.append(OffItem{ItemKind::artist, id, name.trimmed(), std::nullopt, artist.library.id});
    }
    // The old entry is turned on first and the parts off second. Since any match is accepted here,
    // a part can resolve to the old entry's own id, and this order then leaves it turned off.
    store->set({OffItem{ItemKind::artist, artist.id, artist.name, std::nullopt, artist.library.id}}, false);
    store->set(parts, true);
}

} // namespace app

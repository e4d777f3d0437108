/*
 * Builds the menus of one track and of a selection as lists of FxMenuEntry. Both builders fill a
 * PlayEntries with the wanted play actions, extra lines and a tail, and PlayActions::entries joins
 * these with a loader for the tracks into the finished menu. The callbacks run long after the
 * builder has returned, so they capture tracks and context by value; the services, editors and
 * dialogs they point to are not owned here and must outlive the menu. Where such a helper is
 * absent the line stays with an empty onTap, while the credits and delete lines are left out when
 * they don't apply.
 */
#include "app/ui/library/track_lists/track_menus.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/deletes_files.h"
#include "app/state/app_settings.h"
#include "app/state/playlists_store.h"
#include "app/state/ratings_store.h"
#include "app/state/turned_off.h"
#include "app/ui/library/common/found_in_model.h"
#include "app/ui/library/common/library_dialogs.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/common/rating_actions.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/works.h"

#include <algorithm>

namespace app {

namespace {

// Passes an empty onTap through unchanged, so a caller can list a line that has nothing to run.
FxMenuEntry line(const QString& label, const QString& icon, std::function<void()> onTap, const QString& shortcut = {}) {
    FxMenuEntry entry;
    entry.label = label;
    entry.icon = icon;
    entry.shortcut = shortcut;
    entry.onTap = std::move(onTap);
    return entry;
}

// Takes the list by value so that it lives in the coroutine's own frame; a reference could dangle
// if the task outlived the caller's list.
QCoro::Task<QList<ks::Track>> justThese(QList<ks::Track> tracks) {
    co_return tracks;
}

// Wraps tracks already at hand as a loader, for an interface that also allows for tracks still to
// be fetched. The lambda keeps its own copy, and each call makes a new task from it.
TrackLoader loaderOf(const QList<ks::Track>& tracks) {
    return [tracks] { return justThese(tracks); };
}

// The store is asked by id and given the track's own rating as well. Without a store that rating
// is used directly, and an unrated track counts as 0.
double ratingNow(const LibraryContext& context, const ks::Track& track) {
    return context.menu.ratings ? context.menu.ratings->ratingOf(track.id, track.rating) : track.rating.value_or(0);
}

// Without a navigator the pages open on a default-made PageNavigator. The stack is copied and the
// services pointer is read now, so the result doesn't depend on the context or options staying
// alive.
ArtistOpen openOn(const LibraryContext& context, const std::optional<PageNavigator>& navigator) {
    LibraryServices* services = context.menu.services;
    const PageNavigator stack = navigator.value_or(PageNavigator());
    return [services, stack](const ks::Artist& artist) {
        if (services) services->openArtist(artist, stack);
    };
}

// The edit targets are built on the tap, not with the menu, from the tracks captured here. Their
// order is that of the list.
FxMenuEntry editEntry(const LibraryContext& context, const QString& label, const QString& heading,
                      const QList<ks::Track>& tracks) {
    ItemEditors* editors = context.menu.editors;
    std::function<void()> edit;
    if (editors)
        edit = [editors, heading, tracks] {
            QList<EditTarget> targets;
            for (const ks::Track& track : tracks) targets.append(EditTarget::ofTrack(track));
            editors->editMetadata(heading, ks::ItemKind::track, targets);
        };
    return line(label, QStringLiteral("pencil"), edit, QStringLiteral("E"));
}

// One track gives "Delete file…", three give "Delete 3 files…". The caller must have asked
// deletingAllowed first: nothing here checks the setting or the sources again.
FxMenuEntry deleteEntry(const LibraryContext& context, const QList<ks::Track>& tracks, std::function<void()> onEdited) {
    ItemEditors* editors = context.menu.editors;
    const QString label = tracks.size() == 1 ? QStringLiteral("Delete file…")
                                             : QStringLiteral("Delete %1 files…").arg(tracks.size());
    std::function<void()> remove;
    if (editors) remove = [editors, tracks, onEdited] { editors->deleteFiles(tracks, onEdited); };
    FxMenuEntry entry = line(label, QStringLiteral("trash"), remove);
    entry.destructive = true;
    return entry;
}

// What the playlists hold is read a few at a time while "Found in" shows.
QCoro::Task<void> learnPlaylists(CombinedBackend* library, PlaylistsStore* store) {
    // The two steps run strictly in turn: the libraries are learned only after the load has ended,
    // and not at all if the load throws.
    co_await store->load(*library);
    co_await store->learnLibraries(*library);
}

} // namespace

bool deletingAllowed(const LibraryContext& context, const QList<ks::Track>& tracks) {
    CombinedBackend* library = context.library();
    // The empty list has to be refused here, because all_of is true for an empty range and would
    // allow deleting nothing.
    if (!context.menu.settings || !context.menu.settings->deleteFilesOn() || !library || tracks.isEmpty()) return false;
    return std::all_of(tracks.begin(), tracks.end(), [library](const ks::Track& track) {
        // The cast gives null both for a track without an owner and for an owner that can't delete
        // files. One such track among five is enough to refuse all five.
        auto* deletes = dynamic_cast<DeletesFiles*>(library->ownerOf(track.id));
        return deletes && deletes->canDeleteFile(track);
    });
}

std::optional<FxMenuEntry> creditsEntryFor(const LibraryContext& context, const ks::Track& track, const ArtistOpen& open) {
    // Either contributors or a work line is enough; the entry is dropped only when both are
    // missing.
    if (track.contributors.isEmpty() && !ks::workLine(track)) return std::nullopt;
    if (isBookTrack(track, context.menu.books())) return std::nullopt;
    LibraryDialogs* dialogs = context.dialogs;
    std::function<void()> show;
    if (dialogs) {
        const MenuContext menu = context.menu;
        // Copies are taken twice: once for the tap, and again for the choice of an artist in the
        // dialog, which can come after this outer callback has returned.
        show = [dialogs, menu, track, open] {
            dialogs->showCredits(track, [menu, track, open](const ks::ArtistRef& ref) {
                // The lookup is started and not waited for, so the dialog's callback returns
                // before the artist's page opens.
                ks::runDetached(openArtistCredit(menu, track, ref, open), QStringLiteral("artist lookup failed: "));
            });
        };
    }
    return line(QStringLiteral("Credits…"), QStringLiteral("people"), show);
}

// Only the presence of the dialogs is settled while the menu is built. The library and the
// playlist store are looked up on the tap, through the copied context.
FxMenuEntry foundInEntryFor(const LibraryContext& context, const QString& title, const std::optional<QString>& albumId,
                            const QStringList& trackIds, const PageNavigator& navigator) {
    std::function<void()> show;
    if (context.dialogs)
        show = [context, title, albumId, trackIds, navigator] {
            CombinedBackend* library = context.library();
            PlaylistsStore* store = context.menu.playlists;
            const auto open = [context, navigator](const ks::Playlist& playlist, const std::optional<QSet<QString>>& ids) {
                if (context.openPlaylist) context.openPlaylist(playlist, ids, navigator);
            };
            // The model gets no parent here. It is handed to showFoundIn and not used again in
            // this function.
            auto* model = new FoundInModel(library, store, context.menu.filter, title,
                                           QSet<QString>(trackIds.begin(), trackIds.end()), albumId, open);
            // The dialog is shown before the playlists are read, so it doesn't wait for them.
            // Without a library or a store it still opens, but no reading is started.
            context.dialogs->showFoundIn(model);
            if (library && store)
                ks::runDetached(learnPlaylists(library, store), QStringLiteral("playlist learning failed: "));
        };
    return line(QStringLiteral("Found in…"), QStringLiteral("listMusic"), show);
}

QList<FxMenuEntry> trackMenu(const LibraryContext& context, const ks::Track& track, std::function<void()> play,
                             const TrackMenuOptions& options) {
    LibraryServices* services = context.menu.services;
    const ArtistOpen open = openOn(context, options.navigator);

    // The play actions are only named here; PlayActions::entries makes their lines. `instead`
    // carries the caller's own callbacks, keyed by action.
    PlayEntries entries;
    entries.actions = {PlayAction::playNext, PlayAction::addToQueue, PlayAction::addToPlaylist};
    entries.picked = {track.id};
    entries.instead = options.instead;

    // `play` is moved from here and must not be used further down.
    entries.extra.append(line(QStringLiteral("Play"), QStringLiteral("play"), std::move(play), QStringLiteral("↵")));
    entries.extra.append(PlayActions::radioEntry(context, ks::RadioSeed::track(track), track));
    entries.extra.append(rateMenuEntry(context, {track.id}, {ratingNow(context, track)}, QStringLiteral("L")));
    const auto [album, artist] = offParentsOf(track);
    entries.extra.append(turnOffEntry(context.menu, OffItem::track(track), album, artist));
    entries.extra.append(goToArtistEntries(context.menu, track, open));
    // A track without an album id gets no "Go to album" line at all, unlike a missing service,
    // which leaves the line with nothing to run.
    if (track.albumId) {
        std::function<void()> goToAlbum;
        // The navigator is copied into the callback because `options` may be a temporary, as with
        // the default argument, and is gone by the time of the tap.
        if (services)
            goToAlbum = [services, navigator = options.navigator.value_or(PageNavigator()), track] {
                services->goToAlbum(navigator, ks::Album::ofTrack(track));
            };
        entries.extra.append(line(QStringLiteral("Go to album"), QStringLiteral("disc"), goToAlbum));
    }
    if (std::optional<FxMenuEntry> credits = creditsEntryFor(context, track, open)) entries.extra.append(*credits);
    entries.extra.append(
        foundInEntryFor(context, track.title, std::nullopt, {track.id}, options.navigator.value_or(PageNavigator())));

    // Artist "A", album "B" and title "C" give "A · B · C". An album title that is empty or only
    // spaces is skipped, giving "A · C" rather than two separators in a row.
    QStringList heading{track.artistName};
    if (!track.albumTitle.trimmed().isEmpty()) heading.append(track.albumTitle);
    heading.append(track.title);
    entries.tail.append(editEntry(context, QStringLiteral("Edit metadata…"), heading.join(QStringLiteral(" · ")), {track}));
    // The caller's lines go in before the delete line, which keeps deletion at the very end of the
    // tail.
    entries.tail.append(options.tail);
    if (deletingAllowed(context, {track})) entries.tail.append(deleteEntry(context, {track}, options.onEdited));
    return PlayActions::entries(context, track.title, loaderOf({track}), entries);
}

QList<FxMenuEntry> selectionMenuFor(const LibraryContext& context, const QList<ks::Track>& tracks,
                                    std::function<void()> onEdited, const QList<FxMenuEntry>& tail) {
    const QString count = QString::number(tracks.size());
    // `ids` and `ratings` run in parallel: the rating at an index belongs to the id at the same
    // index, so both must be appended together.
    QStringList ids;
    QList<double> ratings;
    for (const ks::Track& track : tracks) {
        ids.append(track.id);
        ratings.append(ratingNow(context, track));
    }

    PlayEntries entries;
    entries.actions = {PlayAction::play, PlayAction::playNext, PlayAction::addToQueue, PlayAction::addToPlaylist};
    // As a set this drops repeated ids and their order; the rate entry and the loader still get
    // the full lists.
    entries.picked = QSet<QString>(ids.begin(), ids.end());

    entries.extra.append(rateMenuEntry(context, ids, ratings, QStringLiteral("L")));
    TurnedOff* turnedOff = context.menu.turnedOff;
    // One track still on makes this false, so a mixed selection is first turned off as a whole.
    // With A off and B on, the line reads "Turn off 2 tracks" and the tap passes both with true,
    // meaning off.
    const bool allOff = turnedOff && std::all_of(tracks.begin(), tracks.end(), [turnedOff](const ks::Track& track) {
                            return turnedOff->isOff(ks::ItemKind::track, track.id);
                        });
    std::function<void()> toggle;
    if (turnedOff)
        toggle = [turnedOff, tracks, allOff] {
            QList<OffItem> items;
            for (const ks::Track& track : tracks) items.append(OffItem::track(track));
            turnedOff->set(items, !allOff);
        };
    entries.extra.append(line((allOff ? QStringLiteral("Turn on %1 tracks") : QStringLiteral("Turn off %1 tracks")).arg(count),
                              QStringLiteral("power"), toggle));

    entries.tail.append(editEntry(context, QStringLiteral("Edit metadata for %1…").arg(count),
                                  play_text::trackCount(tracks.size()), tracks));
    entries.tail.append(tail);
    if (deletingAllowed(context, tracks)) entries.tail.append(deleteEntry(context, tracks, onEdited));
    return PlayActions::entries(context, play_text::trackCount(tracks.size()), loaderOf(tracks), entries);
}

} // namespace app

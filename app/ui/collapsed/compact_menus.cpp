/*
 * Builds the context menus of the collapsed player's tracks and rows by filling a PlayEntries and
 * handing it to PlayActions::entries, which makes the final list. The track menu supplies its one
 * track itself, while the row menu is given a loader that fetches the tracks. Entries that lead to
 * a page act on the pane navigator when tapped, after these functions have returned.
 */
#include "app/ui/collapsed/compact_menus.h"

#include "app/state/ratings_store.h"
#include "app/ui/collapsed/compact_navigator.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/common/rating_actions.h"
#include "app/ui/library/track_lists/track_menus.h"

#include <QPointer>

namespace app {

QList<FxMenuEntry> compactTrackMenu(const LibraryContext& context, CompactNavigator* navigator, const ks::Track& track,
                                    const QHash<PlayAction, std::function<void()>>& instead,
                                    const QList<FxMenuEntry>& tail) {
    // The callbacks below outlive this call, so they hold a guarded pointer: once the navigator is
    // gone, a tap does nothing instead of reaching a deleted object.
    const QPointer<CompactNavigator> pages(navigator);
    const ArtistOpen open = [pages](const ks::Artist& artist) {
        if (pages) pages->openArtist(artist);
    };
    PlayEntries entries;
    entries.actions = {PlayAction::playNext, PlayAction::addToQueue};
    entries.picked = {track.id};
    entries.instead = instead;
    entries.tail = tail;

    entries.extra.append(PlayActions::radioEntry(context, ks::RadioSeed::track(track), track));
    // The ratings store has the first word, with the track's own rating handed to it; without a
    // store an unrated track counts as 0.
    const double rating = context.menu.ratings ? context.menu.ratings->ratingOf(track.id, track.rating)
                                               : track.rating.value_or(0);
    entries.extra.append(rateMenuEntry(context, {track.id}, {rating}, QStringLiteral("L")));
    const auto [album, artist] = offParentsOf(track);
    entries.extra.append(turnOffEntry(context.menu, OffItem::track(track), album, artist));
    // A track without an album id has no page to open and gets no entry.
    if (track.albumId) {
        const ks::Album record = ks::Album::ofTrack(track);
        entries.extra.append(FxMenuEntry{.label = QStringLiteral("Go to album"), .icon = QStringLiteral("disc"),
                                         .onTap = [pages, record] {
                                             if (pages) pages->openAlbum(record);
                                         }});
    }
    entries.extra.append(goToArtistEntries(context.menu, track, open));
    if (std::optional<FxMenuEntry> credits = creditsEntryFor(context, track, open)) entries.extra.append(*credits);
    return PlayActions::entries(context, track.title, [track]() -> QCoro::Task<QList<ks::Track>> { co_return {track}; },
                                entries);
}

QList<FxMenuEntry> compactPlayMenu(const LibraryContext& context, TrackLoader load, const QString& label,
                                   const CompactPlayMenu& options) {
    PlayEntries entries;
    entries.actions = {PlayAction::play, PlayAction::shuffle, PlayAction::playNext, PlayAction::addToQueue};
    // An album row with an artist passes two ids as picked, its own and the artist's; a row that
    // sets neither option passes none.
    if (options.item) entries.picked.insert(options.item->id);
    if (options.artist) entries.picked.insert(options.artist->id);
    entries.radio = options.radio;
    entries.thumb = options.thumb;
    if (options.item) entries.extra.append(turnOffEntry(context.menu, *options.item, std::nullopt, options.artist));
    return PlayActions::entries(context, label, std::move(load), entries);
}

} // namespace app

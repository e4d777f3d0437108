/*
 * Builds the context menus of albums, artists, playlists and the playing track, and runs the
 * coroutines behind some of their entries. Each menu function fills a PlayGroup and hands it to
 * playGroupEntries(), which fixes the order and the dividers. The closures in the entries copy the
 * models but hold plain pointers to the stores, services and editors, so those must outlive the
 * menu. Without a library a menu is empty; without services or editors, many entries keep their
 * place with an empty onTap.
 */
#include "app/ui/fx/menus/item_menus.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/queue_entry.h"
#include "app/smart/smart_playlists.h"
#include "app/smart/smart_rules.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/ratings_store.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <algorithm>

namespace app {

namespace menu_text {
QString unknownAlbum() {
    return QStringLiteral("Unknown album");
}
QString notInLibrary(const QString& name) {
    return name + QStringLiteral(" isn’t in your library");
}
} // namespace menu_text

namespace {

// The menu does not use what the smart-playlist editor saved.
QCoro::Task<void> untilRulesEdited(QCoro::Task<std::optional<ks::Playlist>> editing) {
    // Awaiting here turns a task with a result into one without, and an exception thrown while
    // editing leaves through this task to whoever runs it.
    co_await std::move(editing);
}

// An empty onTap is stored as it is: callers pass one when the service behind the entry is absent,
// so that the label still appears.
FxMenuEntry line(const QString& label, const QString& icon, std::function<void()> onTap, const QString& shortcut = {}) {
    FxMenuEntry entry;
    entry.label = label;
    entry.icon = icon;
    entry.shortcut = shortcut;
    entry.onTap = std::move(onTap);
    return entry;
}

// Gives tracks already at hand the same task form as those that must be fetched. The list is taken
// by value so that the coroutine owns it and refers to nothing of the caller.
QCoro::Task<QList<ks::Track>> justThese(QList<ks::Track> tracks) {
    co_return tracks;
}

// The id is a copy, but the library is a plain pointer that must stay valid until the fetch ends.
QCoro::Task<QList<ks::Track>> albumTracks(CombinedBackend* library, QString albumId) {
    co_return co_await library->tracksForAlbum(albumId);
}

QCoro::Task<QList<ks::Track>> artistTracks(LibraryServices* services, ks::Artist artist) {
    // Null services give an empty list rather than an error, which lets artistMenu() build its
    // loader without checking.
    if (!services) co_return QList<ks::Track>{};
    co_return co_await services->tracksOfArtist(artist);
}

// The ratings store decides when there is one and is given the item's own rating; without a store
// the own rating counts, and an unrated item reads as 0.
double ratingNow(const MenuContext& context, const QString& id, const std::optional<double>& own) {
    return context.ratings ? context.ratings->ratingOf(id, own) : own.value_or(0);
}

FxMenuEntry rateLine(const MenuContext& context, const QString& id, const std::optional<double>& own,
                     const QString& shortcut) {
    if (!context.services) return line(QStringLiteral("Rate"), QStringLiteral("star"), {}, shortcut);
    // The two lists run in parallel, one rating for each id; here both hold a single element.
    return context.services->rateEntry({id}, {ratingNow(context, id, own)}, shortcut);
}

ArtistOpen openOn(const MenuContext& context, const PageNavigator& navigator = {}) {
    LibraryServices* services = context.services;
    // Captures the services pointer and a copy of the navigator instead of the context, which is
    // only a reference here. Without services the function returned is still callable but does
    // nothing.
    return [services, navigator](const ks::Artist& artist) {
        if (services) services->openArtist(artist, navigator);
    };
}

QString trimmedLower(const QString& text) {
    return text.trimmed().toLower();
}

// A credit and a name stand for one person: the same id, or else the same name.
bool isArtist(const ks::Credit& credit, const ks::ArtistRef& ref) {
    // Different ids do not rule out a match, they only pass the decision on to the names: “Ann”
    // with one id and “ ann ” with another still count as the same person.
    if (credit.id && ref.id && *credit.id == *ref.id) return true;
    return trimmedLower(credit.name) == trimmedLower(ref.name);
}

// With one name the general label is enough; with two or more, each line carries its own name so
// that they can be told apart.
QString goToLabel(const QString& single, qsizetype count, const QString& name) {
    return count == 1 ? single : QStringLiteral("Go to ") + name;
}

// Takes everything by value because it runs detached and goes on after deletePlaylist() has
// returned.
QCoro::Task<void> awaitDeletion(MenuContext context, std::shared_ptr<PendingDelete> pending, ks::Playlist playlist) {
    const bool deleted = co_await pending->done();
    if (deleted) {
        // The smart rules are forgotten only once the playlist is really gone, so a playlist that
        // stays keeps its rules.
        if (context.smart && context.library) co_await context.smart->forget(*context.library, playlist.id);
        co_return;
    }
    // A false result without an error ends silently; only a deletion that failed with an error is
    // reported.
    if (pending->error)
        context.say(QStringLiteral("Could not delete “%1”: %2").arg(playlist.title, *pending->error));
}

} // namespace

QList<FxMenuEntry> playGroupEntries(const MenuContext& context, const PlayGroup& group) {
    LibraryServices* services = context.services;
    // A replacement in group.instead wins, even when there are no services. Otherwise missing
    // services give an empty function, and else the closure copies the fields it needs out of the
    // group, which is a local of the menu function and gone by the time the entry is tapped.
    const auto action = [&](PlayAction kind) -> std::function<void()> {
        if (const auto replaced = group.instead.find(kind); replaced != group.instead.end()) return replaced.value();
        if (!services) return {};
        return [services, kind, loader = group.loader, title = group.title, thumb = group.thumb, picked = group.picked,
                id = group.contextId] { services->run(kind, loader, title, thumb, picked, id); };
    };
    // The entries are gathered in two halves so that the divider between them appears only when
    // both have something. The now playing menu asks for “Add to playlist” alone, so its first
    // half is empty and no divider precedes that entry.
    QList<FxMenuEntry> first, second;
    if (group.actions.contains(PlayAction::play))
        first.append(line(QStringLiteral("Play"), QStringLiteral("play"), action(PlayAction::play), QStringLiteral("↵")));
    if (group.actions.contains(PlayAction::shuffle))
        first.append(line(QStringLiteral("Shuffle"), QStringLiteral("shuffle"), action(PlayAction::shuffle)));
    // Radio is not among the actions: the entry depends only on whether the group has a seed.
    if (group.radio) {
        first.append(services ? services->radioEntry(*group.radio, std::nullopt, QString())
                              : line(QStringLiteral("Start radio"), QStringLiteral("radio"), {}));
    }
    if (group.actions.contains(PlayAction::playNext))
        second.append(line(QStringLiteral("Play next"), QStringLiteral("listStart"), action(PlayAction::playNext),
                           QStringLiteral("Alt ↵")));
    if (group.actions.contains(PlayAction::addToQueue))
        second.append(line(QStringLiteral("Add to queue"), QStringLiteral("listEnd"), action(PlayAction::addToQueue),
                           QStringLiteral("⇧↵")));
    if (group.actions.contains(PlayAction::addToPlaylist))
        second.append(line(QStringLiteral("Add to playlist"), QStringLiteral("listPlus"), action(PlayAction::addToPlaylist)));
    QList<FxMenuEntry> entries = first;
    if (!first.isEmpty() && !second.isEmpty()) entries.append(FxMenuEntry::dividerLine());
    entries.append(second);
    // These dividers do not check that something stands above them. That holds because each menu
    // built here asks for at least one action; a group with neither actions nor radio would begin
    // with a divider.
    if (!group.extra.isEmpty()) {
        entries.append(FxMenuEntry::dividerLine());
        entries.append(group.extra);
    }
    if (!group.tail.isEmpty()) {
        entries.append(FxMenuEntry::dividerLine());
        entries.append(group.tail);
    }
    return entries;
}

QList<FxMenuEntry> albumMenu(const MenuContext& context, const ks::Album& album) {
    if (!context.library) return {};
    LibraryServices* services = context.services;
    ItemEditors* editors = context.editors;
    // Without services no album counts as a book, so it gets the full music menu.
    const bool book = services && services->isBook(album);
    const QString title = album.name();

    PlayGroup group;
    group.title = title;
    group.loader = [library = context.library, id = album.id] { return albumTracks(library, id); };
    group.thumb = album.thumb;
    group.picked = albumPick(album);
    if (book) {
        // A book offers only “Play”, sent to playBook() instead of the usual run(), and leaves the
        // radio seed unset, so there is no “Start radio” either.
        group.actions = {PlayAction::play};
        if (services) group.instead.insert(PlayAction::play, [services, album] { services->playBook(album); });
    } else {
        group.radio = ks::RadioSeed::album(album);
    }

    if (book) {
        if (services)
            if (std::optional<FxMenuEntry> shelf = services->shelfEntry(album)) group.extra.append(*shelf);
    } else {
        group.extra.append(services ? services->playAsBookEntry(album)
                                    : line(QStringLiteral("Play as audiobook"), QStringLiteral("audiobook"), {}));
    }
    group.extra.append(rateLine(context, album.id, album.rating, QString()));
    std::optional<OffItem> artist;
    // The album's artist is passed as a parent, so that an album silenced through its artist
    // offers “Turn on artist”. Without an artist id there is no parent to check.
    if (album.artistId) artist = OffItem{ks::ItemKind::artist, *album.artistId, album.artistName, std::nullopt, std::nullopt};
    group.extra.append(turnOffEntry(context, OffItem::album(album), std::nullopt, artist));
    group.extra.append(goToAlbumArtistEntries(context, album, openOn(context)));
    if (!book) {
        group.extra.append(services ? services->foundInEntry(title, album.id, {}, {})
                                    : line(QStringLiteral("Found in…"), QStringLiteral("listMusic"), {}));
    }

    // Wraps an editor call so that the check for missing editors is made in one place: the result
    // is then empty. The editors pointer and the call are captured by value, as the local names
    // are gone when the entry is tapped.
    const auto edit = [editors](std::function<void(ItemEditors&)> open) -> std::function<void()> {
        if (!editors) return {};
        return [editors, open] { open(*editors); };
    };
    group.tail.append(line(QStringLiteral("Edit metadata…"), QStringLiteral("pencil"),
                           edit([album](ItemEditors& e) { e.editAlbum(album); }), QStringLiteral("E")));
    group.tail.append(line(QStringLiteral("Edit tracks…"), QStringLiteral("list"),
                           edit([album](ItemEditors& e) { e.editAlbumTracks(album); })));
    // This entry depends on the owner of the album id being able to fix matches, not on the
    // editors; with no editors it still appears, with an empty onTap.
    if (ownerFor(*context.library, album.id).canFixMatch())
        group.tail.append(line(QStringLiteral("Fix match…"), QStringLiteral("wrench"),
                               edit([album](ItemEditors& e) { e.fixMatch(album); })));
    return playGroupEntries(context, group);
}

QList<FxMenuEntry> artistMenu(const MenuContext& context, const ks::Artist& artist, bool composer) {
    if (!context.library) return {};
    ItemEditors* editors = context.editors;
    PlayGroup group;
    group.title = artist.name;
    group.loader = [services = context.services, artist] { return artistTracks(services, artist); };
    group.thumb = artist.thumb;
    group.picked = {artist.id};
    // A composer's menu is the artist menu without radio, the turn-off entry and “Edit metadata…”;
    // the play actions, the rating and the editors' own entries stay.
    if (!composer) group.radio = ks::RadioSeed::artist(artist);

    group.extra.append(rateLine(context, artist.id, artist.rating, QString()));
    // No parents are passed, so the entry can only read “Turn on” or “Turn off” for the artist
    // itself.
    if (!composer)
        group.extra.append(turnOffEntry(
            context, OffItem{ks::ItemKind::artist, artist.id, artist.name, std::nullopt, artist.library.id}));

    if (!composer) {
        std::function<void()> edit;
        if (editors)
            edit = [editors, artist] {
                editors->editMetadata(artist.name, ks::ItemKind::artist, {EditTarget::ofArtist(artist)});
            };
        group.tail.append(line(QStringLiteral("Edit metadata…"), QStringLiteral("pencil"), edit, QStringLiteral("E")));
    }
    if (editors) group.tail.append(editors->separateArtistEntries(artist));
    return playGroupEntries(context, group);
}

QList<FxMenuEntry> playlistMenu(const MenuContext& context, const ks::Playlist& playlist) {
    if (!context.library) return {};
    ItemEditors* editors = context.editors;
    // The rules are read once, while the menu is built, and copied into the edit closure, so the
    // editor opens with the rules as they were at that moment.
    const std::optional<SmartRules> rules =
        context.smart ? context.smart->rulesOf(*context.library, playlist) : std::nullopt;

    PlayGroup group;
    group.title = playlist.title;
    group.loader = [context, playlist] { return playlistTracks(context, playlist); };
    group.thumb = playlist.thumb;
    group.contextId = playlistContextId(playlist.id);
    // Replaces the default actions, leaving out “Add to playlist”.
    group.actions = {PlayAction::play, PlayAction::shuffle, PlayAction::playNext, PlayAction::addToQueue};

    if (rules) {
        std::function<void()> edit;
        if (editors)
            edit = [editors, playlist, rules = *rules] {
                ks::runDetached(untilRulesEdited(editors->editSmartRules(playlist, rules)), QStringLiteral("rules not edited: "));
            };
        group.tail.append(line(QStringLiteral("Edit rules…"), QStringLiteral("sparkle"), edit));
    }
    // Independent of the check on rules above: a playlist with rules that is not marked smart gets
    // “Edit rules…” as well as rename and delete.
    if (!playlist.smart) {
        // The context is copied into the closure because the reference passed to this function
        // need not live until the tap. The rename runs detached, since a tap handler cannot await
        // it.
        group.tail.append(line(QStringLiteral("Rename playlist"), QStringLiteral("pencil"), [context, playlist] {
            ks::runDetached(renamePlaylist(context, playlist), QStringLiteral("playlist rename failed: "));
        }));
        FxMenuEntry remove =
            line(QStringLiteral("Delete playlist"), QStringLiteral("trash"), [context, playlist] { deletePlaylist(context, playlist); });
        remove.destructive = true;
        group.tail.append(remove);
    }
    return playGroupEntries(context, group);
}

QList<FxMenuEntry> nowPlayingMenu(const MenuContext& context, const ks::Track& track,
                                  const std::optional<PageNavigator>& navigator) {
    if (!context.library) return {};
    LibraryServices* services = context.services;
    ItemEditors* editors = context.editors;
    PlayGroup group;
    group.title = track.title;
    group.loader = [track] { return justThese({track}); };
    // The track is already playing, so the only standard action asked for is “Add to playlist”;
    // radio is therefore added to the extra entries rather than set as the group's seed.
    group.actions = {PlayAction::addToPlaylist};

    group.extra.append(services ? services->radioEntry(ks::RadioSeed::track(track), track, QString())
                                : line(QStringLiteral("Start radio"), QStringLiteral("radio"), {}));
    group.extra.append(rateLine(context, track.id, track.rating, QStringLiteral("L")));
    // The parents let the entry offer to turn the album or artist back on when the track itself is
    // not off.
    const auto [album, artist] = offParentsOf(track);
    group.extra.append(turnOffEntry(context, OffItem::track(track), album, artist));
    // Entries that lead to another page or list need a navigator; without one the whole block is
    // left out, not shown with empty functions.
    if (navigator) {
        const ArtistOpen open = openOn(context, *navigator);
        group.extra.append(goToArtistEntries(context, track, open));
        if (track.albumId) {
            std::function<void()> goToAlbum;
            if (services)
                goToAlbum = [services, nav = *navigator, track] { services->goToAlbum(nav, ks::Album::ofTrack(track)); };
            group.extra.append(line(QStringLiteral("Go to album"), QStringLiteral("disc"), goToAlbum));
        }
        if (services) {
            if (std::optional<FxMenuEntry> credits = services->creditsEntry(track, open)) group.extra.append(*credits);
            group.extra.append(services->foundInEntry(track.title, std::nullopt, {track.id}, *navigator));
        }
    }

    // The heading skips a blank album title: artist “Ann”, no album and title “Song” give “Ann ·
    // Song”, without an empty part between the dots.
    QStringList heading{track.artistName};
    if (!track.albumTitle.trimmed().isEmpty()) heading.append(track.albumTitle);
    heading.append(track.title);
    std::function<void()> edit;
    if (editors)
        edit = [editors, track, text = heading.join(QStringLiteral(" · "))] {
            editors->editMetadata(text, ks::ItemKind::track, {EditTarget::ofTrack(track)});
        };
    group.tail.append(line(QStringLiteral("Edit metadata…"), QStringLiteral("pencil"), edit, QStringLiteral("E")));
    return playGroupEntries(context, group);
}

QList<FxMenuEntry> goToArtistEntries(const MenuContext& context, const ks::Track& track, const ArtistOpen& open) {
    if (ids::tagOf(track.id) == QStringLiteral("o")) return {};
    QList<ks::ArtistRef> artists;
    for (const ks::ArtistRef& ref : track.credits())
        if (!ref.name.trimmed().isEmpty()) artists.append(ref);
    // The name the track is filed under: the album artist if set, else the track artist. It is
    // used to spot the artist among the credits and to label the extra line if it is not there.
    const QString filedUnder = track.albumArtist.value_or(track.artistName);
    // Adds the filed-under artist only when no credit matches by id or by name. Credits “Ann” and
    // “Bob” filed under “Cy” give three lines; filed under “ann” they give two. As artistId is set
    // in this branch, a credit without an id cannot match through two absent ids.
    if (track.artistId) {
        const bool known = std::any_of(artists.begin(), artists.end(), [&](const ks::ArtistRef& ref) {
            return ref.id == track.artistId || trimmedLower(ref.name) == trimmedLower(filedUnder);
        });
        if (!known) artists.append(ks::ArtistRef{filedUnder, track.artistId});
    }

    QList<ks::ArtistRef> composers;
    // Composer lines are left out for tracks that count as part of a book.
    if (!isBookTrack(track, context.books())) {
        for (const ks::Credit& credit : track.contributorsAs(ks::CreditRole::composer)) {
            if (credit.name.trimmed().isEmpty()) continue;
            // One test serves both lists: a composer already listed as an artist is dropped, and
            // so is one listed twice. Artist “Ann” with composers “Ann”, “Bob” and “bob” leaves
            // the single composer “Bob”, whose line reads “Go to composer”.
            const auto same = [&](const ks::ArtistRef& ref) { return isArtist(credit, ref); };
            if (std::any_of(artists.begin(), artists.end(), same)) continue;
            if (std::any_of(composers.begin(), composers.end(), same)) continue;
            composers.append(ks::ArtistRef{credit.name, credit.id});
        }
    }

    QList<FxMenuEntry> entries;
    // The count is that of the entry's own list, so one artist and two composers give “Go to
    // artist” followed by two lines with the composers' names. The outer lambda may use references
    // because it is called only within this function; the inner one, kept in the entry, copies
    // what it needs.
    const auto entryFor = [&](const ks::ArtistRef& ref, const QString& single, qsizetype count, const QString& icon) {
        entries.append(line(goToLabel(single, count, ref.name), icon, [context, track, ref, open] {
            ks::runDetached(openArtistCredit(context, track, ref, open), QStringLiteral("artist lookup failed: "));
        }));
    };
    for (const ks::ArtistRef& ref : artists) entryFor(ref, QStringLiteral("Go to artist"), artists.size(), QStringLiteral("person"));
    for (const ks::ArtistRef& ref : composers)
        entryFor(ref, QStringLiteral("Go to composer"), composers.size(), QStringLiteral("composer"));
    return entries;
}

std::optional<ks::Artist> filedUnderArtist(const ks::Album& album) {
    if (!album.artistId) return std::nullopt;
    ks::Artist artist;
    artist.id = *album.artistId;
    artist.library = album.library;
    // Prefers the first credited name, but only if its id is the album's artist id; otherwise the
    // name could belong to someone other than the id, so artistName is used.
    artist.name = !album.artists.isEmpty() && album.artists.first().id == album.artistId ? album.artists.first().name
                                                                                          : album.artistName;
    artist.sortName = artist.name;
    return artist;
}

QList<FxMenuEntry> goToAlbumArtistEntries(const MenuContext& context, const ks::Album& album, const ArtistOpen& open) {
    QList<ks::ArtistRef> names;
    for (const ks::ArtistRef& ref : album.artists)
        if (!ref.name.trimmed().isEmpty()) names.append(ref);
    // The fallback applies only when the album lists no artists at all. If it lists some and their
    // names are all blank, no entry is made.
    if (album.artists.isEmpty() && album.artistId) names.append(ks::ArtistRef{album.artistName, album.artistId});
    QList<FxMenuEntry> entries;
    // Worked out once and copied into every line; openArtistRef() turns to it only for a name
    // without an id that the lookup does not find.
    const std::optional<ks::Artist> instead = filedUnderArtist(album);
    for (const ks::ArtistRef& ref : names) {
        entries.append(line(goToLabel(QStringLiteral("Go to artist"), names.size(), ref.name), QStringLiteral("person"),
                            [context, library = album.library, ref, open, instead] {
                                ks::runDetached(openArtistRef(context, library, ref, open, instead),
                                                QStringLiteral("artist lookup failed: "));
                            }));
    }
    return entries;
}

// Checks run from the item outwards and the first one that is off decides. With a track on, but
// its album and artist both off, the entry is “Turn on album”; once that is done, a newly built
// menu offers “Turn on artist”. The state is read while building, so an entry does not change its
// label later.
FxMenuEntry turnOffEntry(const MenuContext& context, const OffItem& item, const std::optional<OffItem>& album,
                         const std::optional<OffItem>& artist) {
    TurnedOff* store = context.turnedOff;
    const auto setter = [store](OffItem target, bool off) -> std::function<void()> {
        if (!store) return {};
        return [store, target, off] { store->set({target}, off); };
    };
    const QString power = QStringLiteral("power");
    if (!store) return line(QStringLiteral("Turn off"), power, {});
    if (store->isOff(item.kind, item.id)) return line(QStringLiteral("Turn on"), power, setter(item, false));
    for (const auto& [parent, label] : {std::pair{album, QStringLiteral("Turn on album")}, std::pair{artist, QStringLiteral("Turn on artist")}}) {
        // The action is bound to the parent, not to the item: tapping turns the whole album or
        // artist on.
        if (parent && store->isOff(parent->kind, parent->id)) return line(label, power, setter(*parent, false));
    }
    return line(QStringLiteral("Turn off"), power, setter(item, true));
}

std::pair<std::optional<OffItem>, std::optional<OffItem>> offParentsOf(const ks::Track& track) {
    // An empty album artist counts as absent here, so “” with track artist “Ann” files the track
    // under “Ann”.
    const QString filedUnder =
        track.albumArtist && !track.albumArtist->isEmpty() ? *track.albumArtist : track.artistName;
    std::optional<OffItem> album, artist;
    // Each parent exists only with its own id, so either or both may be empty; turnOffEntry()
    // skips an empty one.
    if (track.albumId) album = OffItem{ks::ItemKind::album, *track.albumId, track.albumName(), filedUnder, std::nullopt};
    if (track.artistId) artist = OffItem{ks::ItemKind::artist, *track.artistId, filedUnder, std::nullopt, std::nullopt};
    return {album, artist};
}

// Parameters are values because the coroutine may be suspended in the lookup long after the menu
// that started it is gone.
QCoro::Task<void> openArtistRef(MenuContext context, ks::Library library, ks::ArtistRef ref, ArtistOpen open,
                                std::optional<ks::Artist> instead) {
    // With an id there is no lookup and no suspension, so the artist opens at once and the check
    // for a view still shown is not needed. The name also serves as the sort name, as the
    // reference carries no other.
    if (ref.id) {
        ks::Artist artist;
        artist.id = *ref.id;
        artist.name = ref.name;
        artist.sortName = ref.name;
        artist.library = library;
        if (open) open(artist);
        co_return;
    }
    std::optional<ks::Artist> found;
    if (context.library) {
        try {
            found = co_await context.library->artistNamed(ref.name, library);
        } catch (...) {
            found.reset(); // a failed lookup counts as not found
        }
    }
    // The user may have left the view during the lookup; then neither a page nor a toast may
    // appear. This must come after the await, because a check made before it would say nothing
    // about the present.
    if (!context.stillShown()) co_return;
    if (found) {
        if (open) open(*found);
    } else if (instead) {
        if (open) open(*instead);
    } else {
        context.say(menu_text::notInLibrary(ref.name));
    }
}

QCoro::Task<void> openArtistCredit(MenuContext context, ks::Track track, ks::ArtistRef ref, ArtistOpen open) {
    // Passes no substitute artist, so a credit without an id that the lookup does not find ends in
    // the toast.
    co_await openArtistRef(context, track.library, ref, open);
}

QCoro::Task<QList<ks::Track>> playlistTracks(MenuContext context, ks::Playlist playlist) {
    if (!context.library) co_return QList<ks::Track>{};
    const QList<ks::PlaylistItem> items = co_await context.library->playlistItems(playlist.id);
    // The store is given the full list before the filter is applied, so what it notes does not
    // depend on the libraries selected.
    if (context.playlists) context.playlists->noteItems(playlist.id, items);
    // No selection lets every track through, while an empty selection would let none through. It
    // is read after the fetch, so a change made while waiting counts.
    const std::optional<TextSet> selected = context.filter ? context.filter->selected() : std::nullopt;
    QList<ks::Track> tracks;
    for (const ks::PlaylistItem& item : items)
        if (!selected || selected->contains(item.track.library.id)) tracks.append(item.track);
    co_return tracks;
}

QCoro::Task<void> renamePlaylist(MenuContext context, ks::Playlist playlist) {
    if (!context.services || !context.library || !context.playlists) co_return;
    const std::optional<QString> answer =
        co_await context.services->promptForName(QStringLiteral("Rename playlist"), playlist.title);
    // No answer ends the rename without a message.
    if (!answer) co_return;
    const QString name = answer->trimmed();
    // The answer is trimmed before comparing, so “ Jazz ” for a playlist titled “Jazz” is no
    // change and sends nothing; a name of blanks only is ignored too.
    if (name.isEmpty() || name == playlist.title) co_return;
    try {
        co_await context.playlists->rename(*context.library, playlist.id, name);
    } catch (...) {
        // The error text must be taken inside the handler, where current_exception() still refers
        // to the failure.
        context.say(QStringLiteral("Could not rename “%1”: %2").arg(playlist.title, ks::messageOf(std::current_exception())));
    }
}

void deletePlaylist(const MenuContext& context, const ks::Playlist& playlist) {
    if (!context.library || !context.playlists) return;
    // The pending deletion is shared: this function reads its due time for the toast and
    // awaitDeletion() holds it until the outcome is known.
    std::shared_ptr<PendingDelete> pending = context.playlists->deleteLater(*context.library, playlist);
    // Without services there is no toast and so no way to undo from here, but the deletion still
    // goes ahead. The undo closure keeps only the store and the playlist's id.
    if (context.services) {
        PlaylistsStore* store = context.playlists;
        context.services->undoToast(pending->dueMs, QStringLiteral("Deleted “%1”").arg(playlist.title),
                                    [store, id = playlist.id] { store->undoDelete(id); });
    }
    // Started in every case, since it also cleans up the smart rules and reports a failure, with
    // or without the toast.
    ks::runDetached(awaitDeletion(context, pending, playlist), QStringLiteral("playlist delete failed: "));
}

} // namespace app

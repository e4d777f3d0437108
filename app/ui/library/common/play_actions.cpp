/*
 * Builds the entries of the play menus and carries out what they start. An entry keeps copies of
 * its context, loader and options, and a tap launches a detached coroutine that loads the tracks
 * and hands them to the player or to the playlist picker. The picker path reads the chosen
 * playlist first, so that tracks it already holds are not added twice. Since a view can go away
 * during a wait, the context is asked again before the playlist dialogs open. Inner steps let most
 * errors pass, and the outermost coroutine turns them into a toast.
 */
#include "app/ui/library/common/play_actions.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/source_errors.h"
#include "app/playback/player_service.h"
#include "app/smart/smart_playlists.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/saved_radios.h"
#include "app/state/turned_off.h"
#include "app/ui/library/common/filtered_future.h"
#include "ks_core/base/count_text.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <algorithm>

namespace app {

namespace {

QString quoted(const QString& name) {
    return QStringLiteral("\"") + name + QStringLiteral("\"");
}

FxMenuEntry actionLine(const QString& label, const QString& icon, const QString& shortcut, std::function<void()> tap) {
    FxMenuEntry entry;
    entry.label = label;
    entry.icon = icon;
    entry.shortcut = shortcut;
    entry.onTap = std::move(tap);
    return entry;
}

QStringList idsOf(const QList<ks::Track>& tracks) {
    QStringList ids;
    ids.reserve(tracks.size());
    for (const ks::Track& track : tracks) ids.append(track.id);
    return ids;
}

// Passes the filter rather than the context, so this resolves to the overload for filters and does
// not call itself.
ks::LibraryFilter selectedLibraries(const LibraryContext& context) { return selectedLibraries(context.menu.filter); }

// What the failure of each action is called in its toast.
QString failureText(PlayAction action, const QString& error) {
    switch (action) {
    case PlayAction::play:
    case PlayAction::shuffle: return play_text::couldNotPlay(error);
    case PlayAction::playNext:
    case PlayAction::addToQueue: return play_text::couldNotQueue(error);
    case PlayAction::addToPlaylist: return play_text::couldNotAdd(error);
    }
    // Reached only by a value outside the enumerators; the switch has no default, which lets a
    // compiler warn when a new action is not handled.
    return play_text::couldNotPlay(error);
}

} // namespace

namespace play_text {
QString turnedOff(const QString& label) {
    return QStringLiteral("Everything in %1 is turned off").arg(quoted(label));
}
QString playingNext(const QString& label) {
    return QStringLiteral("Playing next: ") + label;
}
QString addedToQueue(const QString& label) {
    return QStringLiteral("Added to queue: ") + label;
}
QString couldNotPlay(const QString& error) {
    return QStringLiteral("Could not play: ") + error;
}
QString couldNotQueue(const QString& error) {
    return QStringLiteral("Could not queue: ") + error;
}
QString couldNotAdd(const QString& error) {
    return QStringLiteral("Could not add: ") + error;
}
QString startingRadio(const QString& name) {
    return QStringLiteral("Starting ") + name + QStringLiteral("…");
}
QString foundNothing(const QString& name) {
    return QStringLiteral("Found nothing to play for ") + name;
}
QString couldNotStartRadio(const QString& error) {
    return QStringLiteral("Could not start the radio: ") + error;
}
QString created(const QString& name) {
    return QStringLiteral("Created ") + quoted(name);
}
QString onlyHoldsItsOwn(const QString& playlist) {
    return quoted(playlist) + QStringLiteral(" only holds tracks from where it lives, and these are elsewhere.");
}
QString couldNotCheck(const QString& playlist, const QString& error) {
    // Both texts go in through one arg() call, so a "%2" inside a playlist name stays as typed
    // instead of being replaced by the error.
    return QStringLiteral("Could not check what is in %1: %2").arg(quoted(playlist), error);
}
QString alreadyInOne(const QString& playlist) {
    return QStringLiteral("Already in ") + quoted(playlist);
}
QString alreadyInAll(const QString& playlist) {
    return QStringLiteral("All of these are already in ") + quoted(playlist);
}
QString added(const QString& playlist) {
    return QStringLiteral("Added to ") + quoted(playlist);
}
// The counts that are zero leave no trace in the text. For 3, Mix, 2, 1 it reads: Added 3 to
// "Mix"; 2 already in it, 1 from elsewhere can't go in it. With both at zero the plain "Added to"
// text is used and the number is dropped.
QString addedSome(qsizetype fresh, const QString& playlist, qsizetype already, qsizetype elsewhere) {
    QStringList parts;
    if (already > 0) parts << QStringLiteral("%1 already in it").arg(already);
    if (elsewhere > 0) parts << QStringLiteral("%1 from elsewhere can't go in it").arg(elsewhere);
    if (parts.isEmpty()) return added(playlist);
    return QStringLiteral("Added %1 to %2; %3").arg(fresh).arg(quoted(playlist), parts.join(QStringLiteral(", ")));
}
QString couldNotAddTo(const QString& playlist, const QString& error) {
    return QStringLiteral("Could not add to %1: %2").arg(quoted(playlist), error);
}
QString trackCount(qint64 count) {
    return ks::countText(count, QStringLiteral("track"), QStringLiteral("tracks"));
}
} // namespace play_text

const QList<PlayAction>& allPlayActions() {
    // Built on the first call and shared afterwards, so the returned reference stays valid while
    // the program runs.
    static const QList<PlayAction> all{PlayAction::play, PlayAction::shuffle, PlayAction::playNext,
                                       PlayAction::addToQueue, PlayAction::addToPlaylist};
    return all;
}

QString labelOf(PlayAction action) {
    switch (action) {
    case PlayAction::play: return QStringLiteral("Play");
    case PlayAction::shuffle: return QStringLiteral("Shuffle");
    case PlayAction::playNext: return QStringLiteral("Play next");
    case PlayAction::addToQueue: return QStringLiteral("Add to queue");
    case PlayAction::addToPlaylist: return QStringLiteral("Add to playlist");
    }
    return {};
}

QString iconOf(PlayAction action) {
    switch (action) {
    case PlayAction::play: return QStringLiteral("play");
    case PlayAction::shuffle: return QStringLiteral("shuffle");
    case PlayAction::playNext: return QStringLiteral("listStart");
    case PlayAction::addToQueue: return QStringLiteral("listEnd");
    case PlayAction::addToPlaylist: return QStringLiteral("listPlus");
    }
    return {};
}

std::optional<QString> defaultShortcutOf(PlayAction action) {
    switch (action) {
    case PlayAction::play: return QStringLiteral("↵");
    case PlayAction::playNext: return QStringLiteral("Alt ↵");
    case PlayAction::addToQueue: return QStringLiteral("⇧↵");
    case PlayAction::shuffle:
    // No value means there is no default hint; the menu then shows an empty one unless the caller
    // gives its own.
    case PlayAction::addToPlaylist: return std::nullopt;
    }
    return std::nullopt;
}

QString toString(PlayAction action) {
    switch (action) {
    case PlayAction::play: return QStringLiteral("PlayAction.play");
    case PlayAction::shuffle: return QStringLiteral("PlayAction.shuffle");
    case PlayAction::playNext: return QStringLiteral("PlayAction.playNext");
    case PlayAction::addToQueue: return QStringLiteral("PlayAction.addToQueue");
    case PlayAction::addToPlaylist: return QStringLiteral("PlayAction.addToPlaylist");
    }
    return {};
}

QList<FxMenuEntry> PlayActions::entries(const LibraryContext& context, const QString& label, TrackLoader load,
                                        const PlayEntries& options) {
    // Captures by reference, which holds only because it is called before entries() returns;
    // whatever outlives the call must be copied into the tap below.
    const auto entryFor = [&](PlayAction action) {
        QString hint = defaultShortcutOf(action).value_or(QString());
        // Found and empty differs from not found: mapping play to std::nullopt blanks its "↵",
        // while leaving play out keeps it.
        if (const auto given = options.shortcutFor.constFind(action); given != options.shortcutFor.constEnd())
            hint = given->value_or(QString());
        std::function<void()> tap;
        if (const auto replaced = options.instead.constFind(action); replaced != options.instead.constEnd()) {
            // A replacement runs as it is: the loader, the turned-off check and the error toast of
            // run() do not apply to it.
            tap = *replaced;
        } else {
            // Copies everything, as the tap fires when the menu's arguments may be gone. The
            // loader is only stored here, so building a menu loads no tracks.
            tap = [context, action, load, label, picked = options.picked, thumb = options.thumb, id = options.contextId] {
                ks::runDetached(run(context, action, load, label, picked, thumb, id),
                                QStringLiteral("play action failed: "));
            };
        }
        return actionLine(labelOf(action), iconOf(action), hint, std::move(tap));
    };
    QList<FxMenuEntry> first, second;
    // Walks a fixed list instead of options.actions, so the caller's order has no effect and an
    // action listed twice still gives one entry.
    for (PlayAction action : {PlayAction::play, PlayAction::shuffle})
        if (options.actions.contains(action)) first.append(entryFor(action));
    if (options.radio) first.append(radioEntry(context, *options.radio, std::nullopt, options.radioShortcut));
    for (PlayAction action : {PlayAction::playNext, PlayAction::addToQueue, PlayAction::addToPlaylist})
        if (options.actions.contains(action)) second.append(entryFor(action));

    QList<FxMenuEntry> result = first;
    // The divider needs a group on both sides; a menu with only Play next, for example, starts
    // without one.
    if (!first.isEmpty() && !second.isEmpty()) result.append(FxMenuEntry::dividerLine());
    result.append(second);
    for (const QList<FxMenuEntry>* group : {&options.extra, &options.tail}) {
        if (group->isEmpty()) continue;
        result.append(FxMenuEntry::dividerLine());
        result.append(*group);
    }
    return result;
}

// The parameters are values because the coroutine goes on after its caller has returned;
// references to the tap's captures or to temporaries could dangle after the first wait.
QCoro::Task<void> PlayActions::run(LibraryContext context, PlayAction action, TrackLoader load, QString label,
                                   QSet<QString> picked, std::optional<QString> thumb,
                                   std::optional<QString> contextId) {
    PlayerService* player = context.player;
    CombinedBackend* library = context.library();
    TurnedOff* turnedOff = context.menu.turnedOff;
    const ContextToasts toasts(context);
    try {
        QList<ks::Track> tracks;
        if (load) {
            QCoro::Task<QList<ks::Track>> loading = load();
            tracks = co_await std::move(loading);
        }
        // The empty check matters because all_of is true for an empty list, which would report
        // everything as turned off when nothing was loaded. Adding to a playlist skips the test,
        // so turned-off tracks can still be put in one. The picked ids go to leavesOut as well, so
        // it can take them into account.
        if (action != PlayAction::addToPlaylist && !tracks.isEmpty() && turnedOff &&
            std::all_of(tracks.begin(), tracks.end(),
                        [&](const ks::Track& track) { return turnedOff->leavesOut(track, picked); })) {
            toasts.info(play_text::turnedOff(label));
            co_return;
        }
        switch (action) {
        case PlayAction::play:
            if (player)
                co_await player->playContext(library, tracks, label, picked, std::nullopt, std::nullopt, thumb, contextId);
            break;
        case PlayAction::shuffle:
            // Same call as for Play apart from the fifth argument, which is true here and left
            // unset there.
            if (player) co_await player->playContext(library, tracks, label, picked, true, std::nullopt, thumb, contextId);
            break;
        case PlayAction::playNext:
            if (player) co_await player->playNext(library, tracks, picked);
            // Comes after the wait, so a failing player call jumps to the catch below and does not
            // announce success first.
            toasts.info(play_text::playingNext(label));
            break;
        case PlayAction::addToQueue:
            if (player) co_await player->addToQueue(library, tracks, picked);
            toasts.info(play_text::addedToQueue(label));
            break;
        case PlayAction::addToPlaylist:
            // Loading may have taken a while; when the view is gone by now, no picker opens and no
            // toast appears.
            if (!context.stillShown()) co_return;
            co_await addToPlaylist(context, tracks, label);
            break;
        }
    } catch (...) {
        // Also receives what addToPlaylist lets through, such as a failed store load or a failed
        // final add, worded as "Could not add".
        toasts.error(failureText(action, ks::messageOf(std::current_exception())));
    }
}

FxMenuEntry PlayActions::radioEntry(const LibraryContext& context, const ks::RadioSeed& seed,
                                    const std::optional<ks::Track>& first, const QString& shortcut) {
    // Seed and first track are copied into the entry, so it can be tapped after the caller's
    // objects are gone.
    return actionLine(QStringLiteral("Start radio"), QStringLiteral("radio"), shortcut, [context, seed, first] {
        ks::runDetached(startRadio(context, seed, first), QStringLiteral("radio start failed: "));
    });
}

QCoro::Task<void> PlayActions::startRadio(LibraryContext context, ks::RadioSeed seed, std::optional<ks::Track> first,
                                          std::optional<QString> name) {
    PlayerService* player = context.player;
    CombinedBackend* library = context.library();
    SavedRadios* radios = context.radios;
    const ks::LibraryFilter libraries = selectedLibraries(context);
    const ContextToasts toasts(context);
    if (!library) co_return;

    SavedRadio saved;
    bool made = false;
    if (radios) {
        // `made` tells a radio created by this call from one that was already kept. It decides the
        // clean-up below: only a radio made here is removed again when the start fails.
        std::tie(saved, made) = radios->keep(*library, seed);
    } else {
        // Without a radios store nothing is saved, and the name comes from the seed alone: a title
        // "Jazz" gives "Jazz radio".
        saved.name = seed.title + QStringLiteral(" radio");
    }
    const QString shownName = name.value_or(saved.name);
    toasts.info(play_text::startingRadio(shownName));
    try {
        bool found = false;
        // Without a player `found` stays false and the code takes the same path as a radio that
        // yields no tracks.
        if (player) found = co_await player->playRadio(library, seed, first, shownName, libraries);
        if (found) {
            QList<std::pair<QString, ks::Track>> entries;
            // The player can be used unchecked here, since `found` becomes true only through it.
            // The entries are read after playRadio has finished, so they show the queue as it
            // stands then.
            for (const QueueEntryPtr& entry : player->entries())
                entries.append({entry->from.value_or(QString()), entry->track});
            if (radios) radios->takeCovers(entries);
        } else {
            if (made && radios) radios->remove(saved.id);
            toasts.info(play_text::foundNothing(shownName));
        }
    } catch (...) {
        // Covers a throw from any step of the try block, so a radio made for this attempt does not
        // stay behind after an error.
        if (made && radios) radios->remove(saved.id);
        toasts.error(play_text::couldNotStartRadio(ks::messageOf(std::current_exception())));
    }
}

QCoro::Task<void> PlayActions::addToPlaylist(LibraryContext context, QList<ks::Track> tracks, QString label) {
    CombinedBackend* library = context.library();
    PlaylistsStore* store = context.menu.playlists;
    SmartPlaylists* smart = context.menu.smart;
    const ContextToasts toasts(context);
    if (!library || !store || !context.dialogs) co_return;
    // Repeated tracks collapse to their first occurrence; this list is what a new playlist is
    // created with.
    const QStringList ids = withoutDuplicates(idsOf(tracks), {});

    // The list of visible playlists is read from the store below, so the store has to be loaded
    // first.
    co_await store->load(*library);
    if (!context.stillShown()) co_return;

    QList<PickerRow> rows;
    for (const ks::Playlist& playlist : store->visibleFor(selectedLibraries(context))) {
        // Smart playlists are not offered as targets, whether the playlist carries the mark itself
        // or the smart-playlists service knows it as one.
        if (playlist.smart || (smart && smart->isSmart(*library, playlist))) continue;
        PickerRow row;
        row.playlist = playlist;
        if (playlist.thumb)
            if (const std::optional<QUrl> picture = library->imageUri(*playlist.thumb, 64)) row.picture = picture->toString();
        row.countText = play_text::trackCount(playlist.trackCount);
        rows.append(row);
    }
    const PlaylistPick pick = co_await context.dialogs->pickPlaylist(label, rows);
    // Checked after the picker closes as well, because the view can disappear while the dialog
    // waits for an answer.
    if (pick.kind == PlaylistPick::Kind::none || !context.stillShown()) co_return;

    if (pick.kind == PlaylistPick::Kind::newPlaylist) {
        const std::optional<QString> answer = co_await promptForName(context, QStringLiteral("New playlist"), label);
        if (!answer) co_return;
        const QString name = answer->trimmed();
        // A name of blanks only ends quietly, just like a cancelled prompt; otherwise the trimmed
        // text is used for both the playlist and the toast.
        if (name.isEmpty()) co_return;
        std::optional<QString> refused;
        try {
            co_await store->create(*library, name, std::nullopt, ids);
        } catch (const MixedSourcesException& mixed) {
            // Only the refusal to mix sources is handled here, and its own message is shown in
            // place of "Created". Other errors leave this coroutine for the caller.
            refused = ks::messageOf(mixed);
        }
        toasts.info(refused ? *refused : play_text::created(name));
        co_return;
    }
    // No confirm function is passed, so the add goes ahead without a question however many tracks
    // there are.
    const std::optional<QString> message = co_await addTracksTo(*library, *store, pick.playlist, tracks);
    if (message) toasts.info(*message);
}

// Library and store are references that are used again after the waits, so the caller must keep
// both alive until the task completes.
QCoro::Task<std::optional<QString>> PlayActions::addTracksTo(CombinedBackend& library, PlaylistsStore& store,
                                                             ks::Playlist playlist, QList<ks::Track> tracks,
                                                             ConfirmAdd confirm) {
    const QStringList ids = withoutDuplicates(idsOf(tracks), {});
    // Narrows the ids to those this playlist can take before its contents are fetched; when none
    // remain, the answer comes without reading the playlist.
    const QStringList addable = library.addableTo(playlist.id, ids);
    if (addable.isEmpty()) co_return play_text::onlyHoldsItsOwn(playlist.title);

    QSet<QString> present;
    std::optional<QString> unreadable;
    try {
        const QList<ks::PlaylistItem> items = co_await library.playlistItems(playlist.id);
        for (const ks::PlaylistItem& item : items) present.insert(item.track.id);
    } catch (...) {
        unreadable = ks::messageOf(std::current_exception());
    }
    // Without the current contents duplicates cannot be ruled out, so a failed read ends here with
    // a message and nothing is added.
    if (unreadable) co_return play_text::couldNotCheck(playlist.title, *unreadable);

    const QStringList fresh = withoutDuplicates(addable, present);
    if (fresh.isEmpty())
        co_return ids.size() == 1 ? play_text::alreadyInOne(playlist.title) : play_text::alreadyInAll(playlist.title);
    if (confirm) {
        // Asks with the number that would really be added, not the number requested, and only once
        // it is known to be above zero.
        QCoro::Task<bool> asking = confirm(int(fresh.size()));
        const bool go = co_await std::move(asking);
        if (!go) co_return std::nullopt;
    }
    co_await store.addTracks(library, playlist.id, fresh);
    // The counts come from the three shrinking lists: 10 distinct ids, 8 addable and 5 fresh give
    // 5 added, 3 already in it and 2 from elsewhere.
    co_return play_text::addedSome(fresh.size(), playlist.title, addable.size() - fresh.size(),
                                   ids.size() - addable.size());
}

// `taken` starts as a copy of `seen` and grows with each id kept, so one lookup catches both kinds
// of repeat: a, b, a, c with b seen gives a, c. With an empty `seen` it just removes repeats.
QStringList PlayActions::withoutDuplicates(const QStringList& ids, const QSet<QString>& seen) {
    QSet<QString> taken = seen;
    QStringList out;
    for (const QString& id : ids) {
        if (taken.contains(id)) continue;
        taken.insert(id);
        out.append(id);
    }
    return out;
}

QCoro::Task<std::optional<QString>> PlayActions::promptForName(LibraryContext context, QString title, QString initial,
                                                               QString label) {
    // With no dialogs to ask through, the result is the same as a cancelled prompt, so callers
    // need a single check.
    if (!context.dialogs) co_return std::nullopt;
    co_return co_await context.dialogs->askName(title, initial, label);
}

QList<PlaylistHome> PlayActions::homesOf(const LibraryContext& context) {
    CombinedBackend* library = context.library();
    if (!library) return {};
    QList<PlaylistHome> homes;
    for (const QString& tag : library->playlistHomes()) {
        PlaylistHome home{tag, {}};
        if (tag == QStringLiteral("f")) {
            home.label = QStringLiteral("Folders");
        } else {
            std::optional<QString> label = context.serverLabel ? context.serverLabel(tag) : std::nullopt;
            // A missing or empty server label falls back to the library's own name for the tag, so
            // an empty label is not used for the chip.
            home.label = label && !label->isEmpty() ? *label : library->nameOf(tag);
        }
        homes.append(home);
    }
    return homes;
}

QCoro::Task<std::optional<std::pair<QString, QString>>> PlayActions::promptForNewPlaylist(LibraryContext context) {
    if (!context.dialogs) co_return std::nullopt;
    co_return co_await context.dialogs->askNewPlaylist(homesOf(context));
}

QCoro::Task<bool> PlayActions::confirmMany(LibraryContext context, int count, QString name, QString playlist) {
    if (count <= manyTracks) co_return true;
    // Above the limit a question is required; when it cannot be asked the answer is no, so a large
    // add does not happen unasked. With 25 tracks the line above has already said yes, with 26 the
    // dialog decides.
    if (!context.dialogs) co_return false;
    Confirmation confirmation;
    confirmation.title = QStringLiteral("Add %1 tracks?").arg(count);
    confirmation.text = QStringLiteral("That is every track of %1 not already in %2.").arg(name, quoted(playlist));
    confirmation.cancel = QStringLiteral("Cancel");
    confirmation.confirm = QStringLiteral("Add %1").arg(count);
    confirmation.confirmId = QStringLiteral("addMany.confirm");
    co_return co_await context.dialogs->confirm(confirmation);
}

} // namespace app

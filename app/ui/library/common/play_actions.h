#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/library_context.h"
#include "app/ui/library/common/library_dialogs.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace app {

class CombinedBackend;
class PlaylistsStore;

// The five actions in their fixed order, with their menu label, icon, default shortcut hint and
// text form ("PlayAction.playNext").
const QList<PlayAction>& allPlayActions();
QString labelOf(PlayAction action);
QString iconOf(PlayAction action);
std::optional<QString> defaultShortcutOf(PlayAction action);
QString toString(PlayAction action);

// The named arguments of a play menu.
struct PlayEntries {
    QList<PlayAction> actions = allPlayActions(); // only membership counts
    QList<FxMenuEntry> extra;
    QHash<PlayAction, std::function<void()>> instead; // replaces the standard action
    QSet<QString> picked;
    std::optional<QString> thumb;
    std::optional<QString> contextId; // the id of the queue's context when played
    std::optional<ks::RadioSeed> radio; // adds "Start radio"
    QString radioShortcut;
    // A key found here gives the hint, even an absent one; otherwise the default hint.
    QHash<PlayAction, std::optional<QString>> shortcutFor;
    QList<FxMenuEntry> tail;
};

// Asks whether to go on adding that many tracks.
using ConfirmAdd = std::function<QCoro::Task<bool>(int count)>;

// One path to play, shuffle, queue and add to playlists from every screen. A caller hands over a
// loader of the tracks and a label (the queue's context name, used in the toasts); the tracks are
// loaded only when an action runs. Nothing here keeps state; failures end as toasts.
class PlayActions {
public:
    // Play and Shuffle (then "Start radio"), a divider, Play next, Add to queue and Add to
    // playlist (those asked for), then the extra and the tail entries, each after a divider.
    static QList<FxMenuEntry> entries(const LibraryContext& context, const QString& label, TrackLoader load,
                                      const PlayEntries& options = {});
    // Runs one action; completes when it is done and never throws. Play and Shuffle give the
    // queue's context the id when there is one.
    static QCoro::Task<void> run(LibraryContext context, PlayAction action, TrackLoader load, QString label,
                                 QSet<QString> picked = {}, std::optional<QString> thumb = std::nullopt,
                                 std::optional<QString> contextId = std::nullopt);
    // "Start radio" from the seed, playing `first` first when given.
    static FxMenuEntry radioEntry(const LibraryContext& context, const ks::RadioSeed& seed,
                                  const std::optional<ks::Track>& first = std::nullopt, const QString& shortcut = {});
    // Keeps the radio (saved and pinned when new), starts it and reports; never throws.
    static QCoro::Task<void> startRadio(LibraryContext context, ks::RadioSeed seed,
                                        std::optional<ks::Track> first = std::nullopt,
                                        std::optional<QString> name = std::nullopt);

    // The playlist picker, then the add (or a new playlist). Failures other than the ones it
    // reports itself pass to the caller.
    static QCoro::Task<void> addToPlaylist(LibraryContext context, QList<ks::Track> tracks, QString label);
    // Adds the tracks that fit and are not in the playlist yet; answers the message to show, or
    // nothing when `confirm` said no. A failure of the final add passes to the caller.
    static QCoro::Task<std::optional<QString>> addTracksTo(CombinedBackend& library, PlaylistsStore& store,
                                                           ks::Playlist playlist, QList<ks::Track> tracks,
                                                           ConfirmAdd confirm = {});
    // The ids not in `seen`, in order, each once.
    static QStringList withoutDuplicates(const QStringList& ids, const QSet<QString>& seen);

    // The name prompt ("Cancel", "Save"); the text as typed, or nothing when cancelled.
    static QCoro::Task<std::optional<QString>> promptForName(LibraryContext context, QString title, QString initial = {},
                                                             QString label = QStringLiteral("Name"));
    // The new-playlist prompt with its choice of source: the name as typed and the chosen tag.
    static QCoro::Task<std::optional<std::pair<QString, QString>>> promptForNewPlaylist(LibraryContext context);
    // The sources a new playlist can go to, with the texts of their chips.
    static QList<PlaylistHome> homesOf(const LibraryContext& context);
    // Yes at once for 25 tracks or fewer; above that asks "Add <count> tracks?".
    static QCoro::Task<bool> confirmMany(LibraryContext context, int count, QString name, QString playlist);
    static constexpr int manyTracks = 25;
};

// The texts of the play actions, as the user reads them.
namespace play_text {
QString turnedOff(const QString& label);
QString playingNext(const QString& label);
QString addedToQueue(const QString& label);
QString couldNotPlay(const QString& error);
QString couldNotQueue(const QString& error);
QString couldNotAdd(const QString& error);
QString startingRadio(const QString& name);
QString foundNothing(const QString& name);
QString couldNotStartRadio(const QString& error);
QString created(const QString& name);
QString onlyHoldsItsOwn(const QString& playlist);
QString couldNotCheck(const QString& playlist, const QString& error);
QString alreadyInOne(const QString& playlist);
QString alreadyInAll(const QString& playlist);
QString added(const QString& playlist);
QString addedSome(qsizetype fresh, const QString& playlist, qsizetype already, qsizetype elsewhere);
QString couldNotAddTo(const QString& playlist, const QString& error);
QString trackCount(qint64 count);
} // namespace play_text

} // namespace app

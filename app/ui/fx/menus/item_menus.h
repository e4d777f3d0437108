#pragma once

#include "app/state/turned_off.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/models/library_services.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/library.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace app {

class AppSettings;
class CombinedBackend;
class LibraryFilter;
class PlaylistsStore;
class RatingsStore;
class SmartPlaylists;

// What a menu reads and calls, from the view that opens it. The stores are the long-lived ones
// of the composition root; the menus are offered only while the combined library exists.
struct MenuContext {
    CombinedBackend* library = nullptr;
    AppSettings* settings = nullptr;
    RatingsStore* ratings = nullptr;
    TurnedOff* turnedOff = nullptr;
    PlaylistsStore* playlists = nullptr;
    SmartPlaylists* smart = nullptr;
    LibraryFilter* filter = nullptr;
    std::function<QSet<QString>()> bookLibraries; // the audiobook libraries
    LibraryServices* services = nullptr;
    ItemEditors* editors = nullptr;
    std::function<void(const QString&)> toast; // a top toast in the asking view's window
    std::function<bool()> shown;               // whether the asking view is still shown

    void say(const QString& text) const {
        if (toast) toast(text);
    }
    bool stillShown() const { return !shown || shown(); }
    QSet<QString> books() const { return bookLibraries ? bookLibraries() : QSet<QString>(); }
};

// The named arguments of the play group with which every item menu begins.
struct PlayGroup {
    QString title;
    TrackLoader loader;
    QList<PlayAction> actions{PlayAction::play, PlayAction::shuffle, PlayAction::playNext, PlayAction::addToQueue,
                              PlayAction::addToPlaylist};
    std::optional<ks::RadioSeed> radio;
    std::optional<QString> thumb;
    std::optional<QString> contextId; // the id of the queue's context when played
    QSet<QString> picked;
    QHash<PlayAction, std::function<void()>> instead; // replaces the standard action
    QList<FxMenuEntry> extra;
    QList<FxMenuEntry> tail;
};

// "Play" and "Shuffle", "Start radio", a divider, "Play next", "Add to queue" and "Add to
// playlist" (those asked for), then the extra and the tail entries, each after a divider.
QList<FxMenuEntry> playGroupEntries(const MenuContext& context, const PlayGroup& group);

QList<FxMenuEntry> albumMenu(const MenuContext& context, const ks::Album& album);
QList<FxMenuEntry> artistMenu(const MenuContext& context, const ks::Artist& artist, bool composer = false);
QList<FxMenuEntry> playlistMenu(const MenuContext& context, const ks::Playlist& playlist);
QList<FxMenuEntry> nowPlayingMenu(const MenuContext& context, const ks::Track& track,
                                  const std::optional<PageNavigator>& navigator = std::nullopt);

// "Go to artist" and "Go to composer" lines of a track (none for a track of the opened files).
QList<FxMenuEntry> goToArtistEntries(const MenuContext& context, const ks::Track& track, const ArtistOpen& open);
QList<FxMenuEntry> goToAlbumArtistEntries(const MenuContext& context, const ks::Album& album, const ArtistOpen& open);
// The artist an album is filed under; none without an artist id.
std::optional<ks::Artist> filedUnderArtist(const ks::Album& album);

// "Turn on" (the item is off), "Turn on album" or "Turn on artist" (a parent is off), else "Turn off".
FxMenuEntry turnOffEntry(const MenuContext& context, const OffItem& item, const std::optional<OffItem>& album = std::nullopt,
                         const std::optional<OffItem>& artist = std::nullopt);
std::pair<std::optional<OffItem>, std::optional<OffItem>> offParentsOf(const ks::Track& track);

// Opens the artist of a name: at once when it has an id, else after looking it up in the
// library; `instead` when it is not found, else the toast "<name> isn’t in your library".
QCoro::Task<void> openArtistRef(MenuContext context, ks::Library library, ks::ArtistRef ref, ArtistOpen open,
                                std::optional<ks::Artist> instead = std::nullopt);
QCoro::Task<void> openArtistCredit(MenuContext context, ks::Track track, ks::ArtistRef ref, ArtistOpen open);

// The playable tracks of a playlist, within the selected libraries.
QCoro::Task<QList<ks::Track>> playlistTracks(MenuContext context, ks::Playlist playlist);
QCoro::Task<void> renamePlaylist(MenuContext context, ks::Playlist playlist);
// Schedules the deletion and shows the undo toast; reports a failed deletion when it ends.
void deletePlaylist(const MenuContext& context, const ks::Playlist& playlist);

// The menus' texts that callers and tests name.
namespace menu_text {
QString unknownAlbum();
QString notInLibrary(const QString& name);
} // namespace menu_text

} // namespace app

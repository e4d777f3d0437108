#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/models/edit_target.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/item_kind.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

struct SmartRules;
struct ArtistSplit;

// What an artist page does after its artist was separated (the names) or a separation of it was
// undone (the splits removed); the shared menus pass none.
struct SeparationSteps {
    std::function<void(const QStringList& names)> separated;
    std::function<void(const QList<ArtistSplit>& undone)> undone;
};

// What a play entry does with the tracks it loads.
enum class PlayAction { play, shuffle, playNext, addToQueue, addToPlaylist };
inline size_t qHash(PlayAction action, size_t seed = 0) { return ::qHash(static_cast<int>(action), seed); }

using TrackLoader = std::function<QCoro::Task<QList<ks::Track>>()>;
using ArtistOpen = std::function<void(const ks::Artist&)>;
// Gives the page stack in which go-to pages open.
using PageNavigator = std::function<QObject*()>;

// The services of the library screens that the shared item menus call: playing what a menu
// loads, the book actions, the rating, "Found in…" and credits entries, the artist and album
// pages, the name prompt and the undo toast. The library screens implement it; the menus only
// call it.
class LibraryServices {
public:
    virtual ~LibraryServices() = default;

    // Loads the tracks and plays, shuffles, queues or adds them to a playlist, reporting its own
    // failures ("Could not play: ..."). A context played gets `contextId` as its id.
    virtual void run(PlayAction action, TrackLoader loader, const QString& title, const std::optional<QString>& thumb,
                     const QSet<QString>& picked, const std::optional<QString>& contextId = std::nullopt) = 0;
    // "Start radio" from the seed, beginning with `first` when given.
    virtual FxMenuEntry radioEntry(const ks::RadioSeed& seed, const std::optional<ks::Track>& first,
                                   const QString& shortcut) = 0;

    virtual bool isBook(const ks::Album& album) = 0;
    // "Add to bookshelf" or "Remove from bookshelf"; none without a bookshelf.
    virtual std::optional<FxMenuEntry> shelfEntry(const ks::Album& album) = 0;
    virtual FxMenuEntry playAsBookEntry(const ks::Album& album) = 0;
    virtual void playBook(const ks::Album& album) = 0;

    // "Rate" with its submenu of stars, for the items with their current ratings.
    virtual FxMenuEntry rateEntry(const QStringList& ids, const QList<double>& ratings, const QString& shortcut) = 0;
    // "Found in…": the playlists that hold the album or the tracks.
    virtual FxMenuEntry foundInEntry(const QString& title, const std::optional<QString>& albumId,
                                     const QStringList& trackIds, const PageNavigator& navigator) = 0;
    // "Credits…"; none when the track has no contributors and no work, or is a book's track.
    virtual std::optional<FxMenuEntry> creditsEntry(const ks::Track& track, const ArtistOpen& open) = 0;

    // The artist's tracks (the tracks of its albums that credit it, when the source lists none).
    virtual QCoro::Task<QList<ks::Track>> tracksOfArtist(ks::Artist artist) = 0;
    // Shows the artist page on the navigator's page stack, or on the asking view's own.
    virtual void openArtist(const ks::Artist& artist, const PageNavigator& navigator = {}) = 0;
    virtual void goToAlbum(const PageNavigator& navigator, const ks::Album& album) = 0;

    // Asks for a name ("Cancel", "Save"); none when cancelled.
    virtual QCoro::Task<std::optional<QString>> promptForName(QString title, QString initial) = 0;
    // A message with an undo control and a countdown to the deadline (steady milliseconds).
    virtual void undoToast(qint64 deadlineMs, const QString& message, std::function<void()> undo) = 0;
};

// The editors that the item menus open: the metadata editor, fix match, artist separation and
// the smart-playlist editor.
class ItemEditors {
public:
    virtual ~ItemEditors() = default;
    virtual void editMetadata(const QString& heading, ks::ItemKind kind, const QList<EditTarget>& targets) = 0;
    // The editor for the targets (the tag sheet for several tracks), `tracks` being an album's
    // tracks beside its album target: the fields that changed, or none when nothing was saved.
    virtual QCoro::Task<std::optional<ks::MetadataValues>> showEditMetadata(QString heading, ks::ItemKind kind,
                                                                            QList<EditTarget> targets,
                                                                            QList<EditTarget> tracks) = 0;
    // Merges the album with the albums of the same title, after asking; `onMerged` gets the id of
    // the album they became, `onMerging` true once the merge starts and false when it ends.
    virtual void mergeAlbums(const ks::Album& album, const QList<ks::Album>& others,
                             std::function<void(const QString&)> onMerged, std::function<void(bool)> onMerging) = 0;
    virtual void editAlbum(const ks::Album& album) = 0;
    virtual void editAlbumTracks(const ks::Album& album) = 0;
    virtual void fixMatch(const ks::Album& album) = 0;
    // "Separate artists…" and "Undo separation" as they apply; empty without a split store.
    virtual QList<FxMenuEntry> separateArtistEntries(const ks::Artist& artist, const SeparationSteps& steps = {}) = 0;
    // The smart-playlist editor over the playlist's rules: the playlist it saved, or none.
    virtual QCoro::Task<std::optional<ks::Playlist>> editSmartRules(ks::Playlist playlist, SmartRules rules) = 0;
    // Asks before deleting the tracks' files; `onEdited` runs once files were deleted.
    virtual void deleteFiles(const QList<ks::Track>& tracks, std::function<void()> onEdited) = 0;
    // The genres of all of an artist's albums at once, `known` being the genre names to suggest;
    // ends when the dialog closed.
    virtual QCoro::Task<void> editArtistGenres(QList<ks::Album> albums, QString artist, QStringList known) = 0;
};

// The editors of a version that has none of them yet: every entry is there, and choosing one
// says that its editor is not available yet instead of pretending to open it.
class UnavailableEditors : public ItemEditors {
public:
    explicit UnavailableEditors(std::function<void(const QString&)> tell) : tell_(std::move(tell)) {}

    static QString metadataEditorMissing();
    static QString fixMatchMissing();
    static QString separationMissing();
    static QString deletingMissing();
    static QString mergingMissing();
    static QString artistGenresMissing();

    void editMetadata(const QString&, ks::ItemKind, const QList<EditTarget>&) override;
    QCoro::Task<std::optional<ks::MetadataValues>> showEditMetadata(QString, ks::ItemKind, QList<EditTarget>,
                                                                    QList<EditTarget>) override;
    void mergeAlbums(const ks::Album&, const QList<ks::Album>&, std::function<void(const QString&)>,
                     std::function<void(bool)>) override;
    void editAlbum(const ks::Album&) override;
    void editAlbumTracks(const ks::Album&) override;
    void fixMatch(const ks::Album&) override;
    QList<FxMenuEntry> separateArtistEntries(const ks::Artist& artist, const SeparationSteps& steps = {}) override;
    // Without a window to show it in, the smart-playlist editor saves nothing.
    QCoro::Task<std::optional<ks::Playlist>> editSmartRules(ks::Playlist, SmartRules) override;
    void deleteFiles(const QList<ks::Track>&, std::function<void()>) override;
    QCoro::Task<void> editArtistGenres(QList<ks::Album>, QString, QStringList) override;

    // The split store that decides which separation entry shows (none: no entries).
    std::function<bool(const QString& artistId)> isSplit;

private:
    void say(const QString& text) const {
        if (tell_) tell_(text);
    }
    std::function<void(const QString&)> tell_;
};

} // namespace app

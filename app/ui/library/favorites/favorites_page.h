#pragma once

#include "app/core/shared_outcome.h"
#include "app/ui/library/common/library_context.h"
#include "app/ui/library/common/library_page.h"
#include "ks_core/models/track.h"

#include <QJSValue>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <memory>
#include <optional>

namespace app {

class FavoriteAlbumsTab;
class FavoriteArtistsTab;
class FavoriteTracksTab;

// The tabs of the starred page, in their order.
enum class FavoritesTab { tracks, albums, artists };
const QList<FavoritesTab>& allFavoritesTabs();
// "tracks", "albums", "artists": the name QML and the tests use.
QString nameOf(FavoritesTab tab);
// The segment's label: "Tracks", "Albums", "Artists".
QString labelOf(FavoritesTab tab);
// The text form: "_Tab." and the name.
QString toString(FavoritesTab tab);
// From the name or the text form.
std::optional<FavoritesTab> favoritesTabFrom(const QString& text);

// The starred tracks as one read gave them, or its failure.
struct StarredTracksRead {
    QList<ks::Track> tracks;
    std::exception_ptr failure;
};
// A read of the starred tracks under way, for the libraries it was asked for; the tracks tab
// takes it instead of asking again.
struct PendingStarredTracks {
    std::shared_ptr<SharedOutcome<StarredTracksRead>> outcome;
    ks::LibraryFilter selection;
};

// The starred page (FavoritesScreen): what the user starred across the selected libraries, in
// three tabs (tracks, albums, artists), each as a list or a grid. When it begins it looks for the
// first tab that has anything, unless the user picks one first; until then no tab is chosen.
// The tab shown is one body object (FavoriteTracksTab, FavoriteAlbumsTab, FavoriteArtistsTab),
// made new whenever a tab is chosen, which queries once per library selection and library
// version. "Play all" and "Shuffle" play everything starred of the chosen tab.
class FavoritesPage : public LibraryPage {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/favorites/favorite_tracks_tab.h")
    Q_MOC_INCLUDE("app/ui/library/favorites/favorite_albums_tab.h")
    Q_MOC_INCLUDE("app/ui/library/favorites/favorite_artists_tab.h")
    // The chosen tab's name, "" until one is chosen.
    Q_PROPERTY(QString tab READ tabName NOTIFY viewChanged)
    // The segments: [{name, label}].
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(bool grid READ grid NOTIFY viewChanged)
    // The header draws its bottom line, except over the tracks list, whose column headings draw it.
    Q_PROPERTY(bool divider READ divider NOTIFY dividerChanged)
    // The body of the chosen tab; the others are null.
    Q_PROPERTY(FavoriteTracksTab* tracks READ tracks NOTIFY viewChanged)
    Q_PROPERTY(FavoriteAlbumsTab* albums READ albums NOTIFY viewChanged)
    Q_PROPERTY(FavoriteArtistsTab* artists READ artists NOTIFY viewChanged)

public:
    // How many albums or artists have their tracks read together by "Play all".
    static constexpr int playAtOnce = 8;

    explicit FavoritesPage(QObject* parent = nullptr);
    ~FavoritesPage() override;

    std::optional<FavoritesTab> tab() const { return tab_; }
    QString tabName() const { return tab_ ? nameOf(*tab_) : QString(); }
    QVariantList tabs() const;
    bool grid() const { return grid_; }
    bool divider() const;
    FavoriteTracksTab* tracks() const { return tracks_; }
    FavoriteAlbumsTab* albums() const { return albums_; }
    FavoriteArtistsTab* artists() const { return artists_; }
    // The first read of the starred tracks is still held for the tracks tab.
    bool holdsFirstRead() const { return pending_.has_value(); }

    // A tap on a segment, the chosen one included: that tab with a new body, and the first read
    // of the tracks is let go.
    Q_INVOKABLE void chooseTab(const QString& name);
    void choose(FavoritesTab tab);
    Q_INVOKABLE void setGrid(bool grid);
    // "Play all" and "Shuffle".
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void shuffleAll();
    // The tracks both play: of the chosen tab (tracks when none is chosen) in the library's order,
    // the albums' and the artists' tracks one album or artist after the other.
    TrackLoader playLoader() const;

    Q_INVOKABLE void openArtist(const QVariantMap& artist) const;
    Q_INVOKABLE QJSValue artistMenu(const QVariantMap& artist) const;

    // The tracks tab takes the first read when it is for the same libraries; once.
    std::optional<PendingStarredTracks> takeFirstRead(const ks::LibraryFilter& selection);

Q_SIGNALS:
    void viewChanged();
    void dividerChanged();

protected:
    void begin() override;

private:
    QCoro::Task<void> openFirstStarred(std::shared_ptr<SharedOutcome<StarredTracksRead>> first, ks::LibraryFilter selection);
    void show(FavoritesTab tab);
    void dropBody();

    std::optional<FavoritesTab> tab_;
    bool grid_ = false;
    std::optional<PendingStarredTracks> pending_;
    FavoriteTracksTab* tracks_ = nullptr;
    FavoriteAlbumsTab* albums_ = nullptr;
    FavoriteArtistsTab* artists_ = nullptr;
};

} // namespace app

#pragma once

#include "app/ui/library/common/library_context.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/genre.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class QQuickItem;

namespace app {

class AppState;
class LibraryListings;
class ShellNavigator;

// An album page as the navigation helpers see it. Every album page registers itself for as long
// as it is built, covered by other pages or not.
class AlbumPageHandle {
public:
    virtual ~AlbumPageHandle() = default;
    virtual QString shownAlbumId() const = 0;
    // The navigator whose page stack holds the page.
    virtual QObject* pageNavigator() const = 0;
    // Whether the page is the top-most page of its navigator.
    virtual bool isTopPage() const = 0;
    // Selects only that track and scrolls its row to the middle of the list.
    virtual void selectOnly(const QString& trackId) = 0;
};

// The album pages that are built now, in the order in which they were made. UI thread only.
QList<AlbumPageHandle*>& liveAlbumPages();

// The descriptions of the album and artist pages for a navigator (`AlbumScreen` with its
// `album` and `select`, `ArtistScreen` with its `artist`).
QVariantMap albumPage(const ks::Album& album, const std::optional<QString>& select = std::nullopt);
QVariantMap artistPage(const ks::Artist& artist);

// Pushes a new page for the album (or the artist) on the navigator.
void openAlbum(ShellNavigator* navigator, const ks::Album& album);
void openArtist(ShellNavigator* navigator, const ks::Artist& artist);
// Shows the album in the navigator: the album's page when it is the navigator's top page (then
// only `select`, when given, is selected there and scrolled to), else a new page for it.
void goToAlbum(ShellNavigator* navigator, const ks::Album& album, const std::optional<QString>& select = std::nullopt);

// Where a row's middle stands in the middle of a scroll view, in the view's content
// coordinates; none when the view is already there (less than 1 px away).
struct RevealGeometry {
    double sectionTop = 0; // the top of the rows' section in content coordinates
    double offset = 0;     // the row's top within the section
    double height = 0;     // the row's height
    double viewport = 0;
    double minY = 0;
    double maxY = 0;
    double current = 0;
};
std::optional<double> revealTarget(const RevealGeometry& geometry);
// Scrolls the view (a Flickable) so that the row stands in the middle, over 280 ms with an
// ease-out curve; `section` is the item whose top the row's offset counts from (the view itself
// for a list whose rows start its content). Completes when the scrolling has ended; does
// nothing when either is missing or the view is not laid out.
QCoro::Task<void> revealRow(QQuickItem* controller, QQuickItem* section, double offset, double height);
constexpr int revealMs = 280;

// The tracks to play for a genre: those of its first 40 albums in the selected libraries, read a
// few albums at a time (tracksOfFirstAlbums) and joined in album order. Fails when any of the
// reads fails.
QCoro::Task<QList<ks::Track>> genreTracks(LibraryContext context, ks::Genre genre);
constexpr int genreAlbumsPlayed = 40;

// The cached listings of the current library version, read without following the stores.
LibraryListings* libraryListings(AppState* app);

} // namespace app

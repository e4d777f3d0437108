/*
 * Turns albums and artists into page descriptions for the shell navigator, scrolls a list to a
 * row, and loads what a genre plays. The open functions always push a page, while goToAlbum first
 * looks through the shared list of live album pages for one that already shows the album.
 * revealRow reads the scroll view's geometry, lets revealTarget work out the position and then
 * waits for the animation to go. Functions given no navigator, library or app state return without
 * doing anything.
 */
#include "app/ui/library/common/library_navigation.h"

#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/library_listings.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/album/album_tracks.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include <QCoroTask>
#include <QEasingCurve>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QTimer>

#include <cmath>
#include <coroutine>

namespace app {

// One list for the whole program, made at the first call. It holds plain pointers, so a page has
// to be taken out before it is destroyed, or goToAlbum would call into a dead object.
QList<AlbumPageHandle*>& liveAlbumPages() {
    static QList<AlbumPageHandle*> pages;
    return pages;
}

namespace {

// Waits until the object is destroyed, and then for the event loop's next turn. Unlike a wait on
// one of its signals it also ends when the object goes with its parent.
struct UntilDestroyed {
    QPointer<QObject> object;
    bool await_ready() const noexcept { return !object; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        // The signal comes from inside the object's destructor, so resuming right there would run
        // the waiting code in the middle of the destruction; the zero timer puts it off until that
        // has finished. The lambdas capture the handle alone and do not depend on this awaiter.
        QObject::connect(object.data(), &QObject::destroyed, [waiting] { QTimer::singleShot(0, [waiting] { waiting.resume(); }); });
    }
    void await_resume() const noexcept {}
};

QVariantMap pageOf(const QString& type, const QString& title, const QVariantMap& properties) {
    return {{QStringLiteral("type"), type}, {QStringLiteral("title"), title}, {QStringLiteral("properties"), properties}};
}

QString albumLabel(const ks::Album& album) {
    // Trimming is for the test alone: a title of blanks gets the placeholder, any other is shown
    // with its spaces.
    return album.title.trimmed().isEmpty() ? menu_text::unknownAlbum() : album.title;
}

} // namespace

QVariantMap albumPage(const ks::Album& album, const std::optional<QString>& select) {
    QVariantMap properties{{QStringLiteral("album"), albumMap(album)}};
    if (select) properties.insert(QStringLiteral("select"), *select);
    return pageOf(QStringLiteral("AlbumScreen"), albumLabel(album), properties);
}

QVariantMap artistPage(const ks::Artist& artist) {
    return pageOf(QStringLiteral("ArtistScreen"), artist.name, {{QStringLiteral("artist"), artistMap(artist)}});
}

void openAlbum(ShellNavigator* navigator, const ks::Album& album) {
    if (navigator) navigator->push(albumPage(album));
}

void openArtist(ShellNavigator* navigator, const ks::Artist& artist) {
    if (navigator) navigator->push(artistPage(artist));
}

void goToAlbum(ShellNavigator* navigator, const ks::Album& album, const std::optional<QString>& select) {
    if (!navigator) return;
    for (AlbumPageHandle* page : liveAlbumPages()) {
        // A page counts only when it shows this album, belongs to the same navigator and is on
        // top. One covered by another page is passed over, and a new page is pushed instead.
        if (page->shownAlbumId() != album.id || page->pageNavigator() != navigator || !page->isTopPage()) continue;
        if (select) page->selectOnly(*select);
        return;
    }
    navigator->push(albumPage(album, select));
}

std::optional<double> revealTarget(const RevealGeometry& g) {
    // Puts the middle of the row at the middle of the viewport: sectionTop 1000, offset 200,
    // height 40 and viewport 600 give 1000 + 200 + 20 - 300 = 920.
    const double wanted = g.sectionTop + g.offset + g.height / 2 - g.viewport / 2;
    // Content shorter than the viewport can make maxY smaller than minY, and std::clamp is
    // undefined for such bounds. The inner max then leaves minY as the one possible position.
    const double target = std::clamp(wanted, g.minY, std::max(g.minY, g.maxY));
    const double distance = std::abs(target - g.current);
    // Less than one pixel away counts as already there, so no animation is started.
    if (!std::isnan(distance) && distance < 1) return std::nullopt;
    return target;
}

QCoro::Task<void> revealRow(QQuickItem* controller, QQuickItem* section, double offset, double height) {
    if (!controller || !section || !controller->property("contentItem").isValid()) co_return;
    auto* content = controller->property("contentItem").value<QQuickItem*>();
    if (!content || controller->height() <= 0) co_return;
    RevealGeometry geometry;
    // When the section is the view itself, the offset already counts from the top of the content.
    // Otherwise the section's top is mapped into the content item, the coordinates contentY uses.
    geometry.sectionTop = section == controller ? 0 : section->mapToItem(content, QPointF(0, 0)).y();
    geometry.offset = offset;
    geometry.height = height;
    geometry.viewport = controller->height();
    const double originY = controller->property("originY").toDouble();
    geometry.minY = originY - controller->property("topMargin").toDouble();
    // The furthest scroll position: origin 0, content height 2000, bottom margin 20 and view
    // height 600 give 1420.
    geometry.maxY = originY + controller->property("contentHeight").toDouble() +
                    controller->property("bottomMargin").toDouble() - controller->height();
    geometry.current = controller->property("contentY").toDouble();
    const std::optional<double> target = revealTarget(geometry);
    if (!target) co_return;

    // A guarded pointer, because the animation is deleted when it stops and also, as the view's
    // child, together with the view.
    QPointer<QPropertyAnimation> glide = new QPropertyAnimation(controller, "contentY", controller);
    glide->setDuration(revealMs);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    glide->setStartValue(geometry.current);
    glide->setEndValue(*target);
    glide->start(QAbstractAnimation::DeleteWhenStopped);
    // The glide deletes itself when it ends or is stopped, and goes with the view: the wait ends
    // either way. A stalled animation timer is stopped after 2 s.
    QTimer::singleShot(2000, glide.data(), [glide] {
        if (glide) glide->stop();
    });
    // Named first: GCC destroys a braced temporary inside co_await twice, which let the guard's
    // count go twice and freed it under the timer above.
    UntilDestroyed glideGone{glide.data()};
    co_await glideGone;
}

QCoro::Task<QList<ks::Track>> genreTracks(LibraryContext context, ks::Genre genre) {
    CombinedBackend* library = context.library();
    if (!library) co_return QList<ks::Track>{};
    // The selection is read before the first wait, so a filter changed meanwhile does not alter
    // this request.
    const ks::LibraryFilter selection = selectedLibraries(context.menu.filter);
    // The library may be destroyed while the albums are being fetched; the guard then turns null,
    // where a plain pointer would dangle.
    const QPointer<ks::MusicBackend> guarded = library;
    QList<ks::Album> albums = co_await library->albumsForGenre(genre.name, selection);
    co_return co_await tracksOfFirstAlbums(guarded, std::move(albums), genreAlbumsPlayed);
}

LibraryListings* libraryListings(AppState* app) {
    if (!app) return nullptr;
    // The version is read at each call, so a call after a library change asks for the listings of
    // the new version.
    return &LibraryListings::of(app->combined(), app->libraryVersion());
}

} // namespace app

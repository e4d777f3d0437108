/*
 * Forwards what the shared item menus ask for to the play, book, rating and dialog helpers, giving
 * each the one context this object holds. Menu entries are built by the helpers and returned as
 * they are. Playing is started as a detached task, so those calls return without an outcome, while
 * the two coroutines are awaited by their caller. Page and toast requests go to the context's
 * callbacks and do nothing when the callback is not set.
 */
#include "app/ui/library/common/library_actions.h"

#include "app/ui/library/artist/artist_tracks.h"
#include "app/ui/library/books/book_actions.h"
#include "app/core/combined/combined_backend.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/common/rating_actions.h"
#include "app/ui/library/track_lists/track_menus.h"
#include "ks_core/base/detached_task.h"

#include <algorithm>

namespace app {

LibraryActions::LibraryActions(LibraryContext context) : context_(std::move(context)) {
    // The stored context points back at this object, so its address must stay the same for as long
    // as a menu uses the context. A copied object would carry a pointer to the first one, which is
    // why the class cannot be copied.
    context_.menu.services = this;
}

void LibraryActions::run(PlayAction action, TrackLoader loader, const QString& title,
                         const std::optional<QString>& thumb, const QSet<QString>& picked,
                         const std::optional<QString>& contextId) {
    // The loader is moved into the task, since this method returns while the action may still be
    // waiting for its tracks.
    ks::runDetached(PlayActions::run(context_, action, std::move(loader), title, picked, thumb, contextId),
                    QStringLiteral("play action failed: "));
}

FxMenuEntry LibraryActions::radioEntry(const ks::RadioSeed& seed, const std::optional<ks::Track>& first,
                                       const QString& shortcut) {
    return PlayActions::radioEntry(context_, seed, first, shortcut);
}

bool LibraryActions::isBook(const ks::Album& album) {
    return BookActions::isBook(context_, album);
}

std::optional<FxMenuEntry> LibraryActions::shelfEntry(const ks::Album& album) {
    return BookActions::shelfEntry(context_, album);
}

FxMenuEntry LibraryActions::playAsBookEntry(const ks::Album& album) {
    return BookActions::playAsBookEntry(context_, album);
}

void LibraryActions::playBook(const ks::Album& album) {
    ks::runDetached(BookActions::play(context_, album), QStringLiteral("audiobook not played: "));
}

FxMenuEntry LibraryActions::rateEntry(const QStringList& ids, const QList<double>& ratings, const QString& shortcut) {
    return rateMenuEntry(context_, ids, ratings, shortcut);
}

FxMenuEntry LibraryActions::foundInEntry(const QString& title, const std::optional<QString>& albumId,
                                         const QStringList& trackIds, const PageNavigator& navigator) {
    return foundInEntryFor(context_, title, albumId, trackIds, navigator);
}

std::optional<FxMenuEntry> LibraryActions::creditsEntry(const ks::Track& track, const ArtistOpen& open) {
    return creditsEntryFor(context_, track, open);
}

QCoro::Task<QList<ks::Track>> LibraryActions::tracksOfArtist(ks::Artist artist) {
    CombinedBackend* library = context_.library();
    if (!library) co_return QList<ks::Track>{};
    // The app:: prefix is needed: inside the class the plain name finds this method, not the free
    // function. The artist is taken by value, so it lives in this coroutine's frame until the
    // tracks have arrived.
    co_return co_await app::tracksOfArtist(*library, artist);
}

void LibraryActions::openArtist(const ks::Artist& artist, const PageNavigator& navigator) {
    if (context_.openArtist) context_.openArtist(artist, navigator);
}

void LibraryActions::goToAlbum(const PageNavigator& navigator, const ks::Album& album) {
    // The context's callback takes the album first and the navigator second, the reverse of this
    // method's order.
    if (context_.openAlbum) context_.openAlbum(album, navigator);
}

QCoro::Task<std::optional<QString>> LibraryActions::promptForName(QString title, QString initial) {
    // Awaiting here, instead of returning the inner task, keeps title and initial alive in this
    // frame until the prompt is answered.
    co_return co_await PlayActions::promptForName(context_, title, initial);
}

void LibraryActions::undoToast(qint64 deadlineMs, const QString& message, std::function<void()> undo) {
    if (context_.undoToast) context_.undoToast(deadlineMs, message, std::move(undo));
}

} // namespace app

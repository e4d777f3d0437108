/*
 * Forwards the artist, search and metadata-edit calls to the part that answers them: each method
 * tests its part's pointer, then awaits the part's method of the same name. Ids and library
 * filters go on as they came, still tagged, so finding the source is left to the part. Since the
 * methods are coroutines, a refusal is stored in the task and reaches the caller when it awaits
 * that task.
 */
#include "app/core/combined/combined_backend.h"

#include "ks_core/unsupported_error.h"

// The calls the combined library hands to the parts built beside it (combined_parts.h). Until the
// app state has given it a part, those calls are refused with a sentence that says what is missing.

namespace app {
namespace {

// Throws on every path, so a caller may dereference its part right after the check. The text is
// read as Latin-1, so pass plain ASCII: "search" gives "The combined library has no search set
// up."
[[noreturn]] void refuse(const char* what) {
    throw ks::UnsupportedError(QStringLiteral("The combined library has no %1 set up.").arg(QLatin1String(what)));
}

} // namespace

// The filter is taken by value and moved on, so the coroutine owns it while suspended and the
// caller's copy need not outlive the call.
QCoro::Task<QList<ks::Artist>> CombinedBackend::artists(ks::LibraryFilter libraryIds) {
    if (!artists_) refuse("artist lists");
    co_return co_await artists_->artists(std::move(libraryIds));
}

QCoro::Task<QList<ks::Artist>> CombinedBackend::composers(ks::LibraryFilter libraryIds) {
    if (!artists_) refuse("artist lists");
    co_return co_await artists_->composers(std::move(libraryIds));
}

QCoro::Task<std::optional<ks::Artist>> CombinedBackend::artistNamed(QString name, ks::Library library) {
    if (!artists_) refuse("artist lists");
    co_return co_await artists_->artistNamed(std::move(name), std::move(library));
}

QCoro::Task<QList<ks::Track>> CombinedBackend::tracksForArtist(QString artistId) {
    if (!artists_) refuse("artist lists");
    co_return co_await artists_->tracksForArtist(std::move(artistId));
}

QCoro::Task<QList<ks::Album>> CombinedBackend::albumsForArtist(QString artistId) {
    if (!artists_) refuse("artist lists");
    co_return co_await artists_->albumsForArtist(std::move(artistId));
}

QCoro::Task<QList<ks::Album>> CombinedBackend::appearsOn(QString artistId) {
    if (!artists_) refuse("artist lists");
    co_return co_await artists_->appearsOn(std::move(artistId));
}

QCoro::Task<ks::CreditedAlbums> CombinedBackend::creditedOn(QString artistId) {
    if (!artists_) refuse("artist lists");
    co_return co_await artists_->creditedOn(std::move(artistId));
}

QCoro::Task<QList<ks::Artist>> CombinedBackend::favoriteArtists(ks::LibraryFilter libraryIds) {
    if (!artists_) refuse("artist lists");
    co_return co_await artists_->favoriteArtists(std::move(libraryIds));
}

QCoro::Task<ks::SearchResults> CombinedBackend::search(QString query, int limit, ks::LibraryFilter libraryIds) {
    if (!search_) refuse("search");
    co_return co_await search_->search(std::move(query), limit, std::move(libraryIds));
}

QCoro::Task<void> CombinedBackend::updateMetadata(ks::MetadataEdit edit) {
    if (!edits_) refuse("metadata edits");
    co_await edits_->updateMetadata(std::move(edit));
}

} // namespace app

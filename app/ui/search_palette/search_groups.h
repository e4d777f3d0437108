#pragma once

#include "app/books/book.h"
#include "app/state/saved_radios.h"
#include "app/ui/search_palette/search_hit.h"
#include "app/ui/search_palette/search_scope.h"
#include "ks_core/models/search_results.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// One heading of the results and its hits.
struct SearchGroup {
    QString heading;
    SearchScope scope = SearchScope::all;
    QList<SearchHit> hits;
};

// What the grouping of an answer reads.
struct GroupInputs {
    const ks::SearchResults* results = nullptr;
    QList<SearchScope> offered;
    SearchScope shown = SearchScope::all;
    QString query;
    // The libraries the search is kept to; none: every library.
    std::optional<QSet<QString>> scopeIds;
    QSet<QString> bookLibraries;
    // Whether a playlist lies in the scope (PlaylistsStore::isVisible with the scope ids).
    std::function<bool(const QString& playlistId)> playlistVisible;
    QList<Book> shelf;           // the bookshelf's books of the current library
    QList<SavedRadio> radios;    // the saved radios that can play here
};

// The groups of an answer as the palette lists them: Artists, Composers, Albums, Books, Tracks,
// Playlists and Radios, each kept to the scope and to its first `perGroup` hits, listed when its
// scope is offered and shown (or All is) and it holds a hit.
class SearchGroups {
public:
    static constexpr int perGroup = 6;

    static QList<SearchGroup> of(const GroupInputs& in);

    // The books among the answer: albums of a book library or genre, the albums of book tracks,
    // and the shelf's books whose title or author holds the query; each album once.
    static QList<ks::Album> bookHits(const GroupInputs& in);
    // The answer's composers less those in a book library, those listed as artists too, and
    // those credited only on book tracks of the answer.
    static QList<ks::Artist> composerHits(const GroupInputs& in);
    // The saved radios whose name and seed artist have, for every word of the text, a word that
    // begins with it.
    static QList<SavedRadio> radiosFor(const QList<SavedRadio>& radios, const QString& text);
    // The same artist: equal ids, or names equal once trimmed and lower-cased.
    static bool sameArtist(const ks::Artist& a, const ks::Artist& b);
    static bool inScope(const SearchHit& hit, const GroupInputs& in);
};

} // namespace app

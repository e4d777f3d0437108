/*
 * Keeps the list of search scopes and translates each to and from its name and to its tab label.
 * Reading a name walks the list and compares it with toString(), so the names are written down
 * once. A new scope therefore needs an entry in the list and a case in both switches.
 */
#include "app/ui/search_palette/search_scope.h"

namespace app {

const QList<SearchScope>& allSearchScopes() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QList<SearchScope> all{SearchScope::here,  SearchScope::all,    SearchScope::artists,
                                        SearchScope::composers, SearchScope::albums, SearchScope::books,
                                        SearchScope::tracks, SearchScope::playlists, SearchScope::radios};
    return all;
}

QString toString(SearchScope scope) {
    switch (scope) {
    case SearchScope::here: return QStringLiteral("here");
    case SearchScope::all: return QStringLiteral("all");
    case SearchScope::artists: return QStringLiteral("artists");
    case SearchScope::composers: return QStringLiteral("composers");
    case SearchScope::albums: return QStringLiteral("albums");
    case SearchScope::books: return QStringLiteral("books");
    case SearchScope::tracks: return QStringLiteral("tracks");
    case SearchScope::playlists: return QStringLiteral("playlists");
    case SearchScope::radios: return QStringLiteral("radios");
    }
    return {};
}

// The match is exact and case-sensitive: "books" gives the books scope, while "Books" or an empty
// string gives nullopt.
std::optional<SearchScope> searchScopeFromString(const QString& name) {
    for (SearchScope scope : allSearchScopes())
        if (toString(scope) == name) return scope;
    return std::nullopt;
}

// hereLabel matters to the here scope alone: "Favourites" gives "In Favourites".
QString labelOf(SearchScope scope, const QString& hereLabel) {
    switch (scope) {
    case SearchScope::here: return QStringLiteral("In ") + hereLabel;
    case SearchScope::all: return QStringLiteral("All");
    case SearchScope::artists: return QStringLiteral("Artists");
    case SearchScope::composers: return QStringLiteral("Composers");
    case SearchScope::albums: return QStringLiteral("Albums");
    case SearchScope::books: return QStringLiteral("Books");
    case SearchScope::tracks: return QStringLiteral("Tracks");
    case SearchScope::playlists: return QStringLiteral("Playlists");
    case SearchScope::radios: return QStringLiteral("Radios");
    }
    return {};
}

} // namespace app

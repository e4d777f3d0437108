#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace app {

// The palette's scopes, in the order of their tabs and of Tab cycling.
enum class SearchScope { here, all, artists, composers, albums, books, tracks, playlists, radios };

const QList<SearchScope>& allSearchScopes();
// The scope's name as callers pass it ("here", "all", "artists", …).
QString toString(SearchScope scope);
std::optional<SearchScope> searchScopeFromString(const QString& name);
// The tab's label; the here scope's is "In " and the page's name.
QString labelOf(SearchScope scope, const QString& hereLabel = {});

} // namespace app

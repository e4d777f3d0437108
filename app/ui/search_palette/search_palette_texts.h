#pragma once

#include "app/ui/search_palette/search_hit.h"
#include "app/ui/search_palette/search_scope.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// What the results area shows, the first that applies.
enum class ResultsState {
    typeHere,      // the here scope with nothing typed
    noHereMatches, // the here scope, no row matches
    typeToSearch,  // nothing held and nothing pending
    failed,        // the last search failed
    loading,       // a search is pending and nothing is held
    noResults,     // the answer lists nothing here
    list,
};
QString toString(ResultsState state);

// One hint of the footer: its key caps and what they do.
struct FooterHint {
    QStringList keys;
    QString label;
    friend bool operator==(const FooterHint&, const FooterHint&) = default;
};

// The texts of the palette's view, worked out from what it shows.
namespace palette_text {

struct Situation {
    bool addMode = false;
    bool inHere = false;
    bool slim = false;
    bool scopeActive = false; // the library scope is on and the sidebar selects libraries
    QString hereLabel;
    QString playlistName; // of add mode
};

// The text field's hint.
QString fieldHint(const Situation& s);
// The line of the results area with nothing typed (typeHere and typeToSearch).
QString typingHint(const Situation& s);
// The line under a hit's title.
QString subtitle(const SearchHit& hit);
// The footer's hints, judged on the selected hit, or on the scope shown without one.
QList<FooterHint> footerHints(const Situation& s, const SearchHit* selected, SearchScope shown);
// "<n> results", with " in <m> libraries" when more than one library is searched.
QString resultCount(qsizetype count, qsizetype librariesSearched);

} // namespace palette_text

} // namespace app

/*
 * Builds the palette's wording from values handed in: the field's hint, the line shown before
 * typing, the line under a hit, the footer's key hints and the result count. The functions keep no
 * state and do not call one another, so they can be called in any order. Where a situation sets
 * several flags, the order of the checks decides which text wins.
 */
#include "app/ui/search_palette/search_palette_texts.h"

#include "ks_core/base/count_text.h"

#include "app/ui/library/radios/radio_actions.h"

namespace app {

// The switch has no default, so a compiler can warn when a new state lacks a name; the empty
// string is left for a value outside the enum.
QString toString(ResultsState state) {
    switch (state) {
    case ResultsState::typeHere: return QStringLiteral("typeHere");
    case ResultsState::noHereMatches: return QStringLiteral("noHereMatches");
    case ResultsState::typeToSearch: return QStringLiteral("typeToSearch");
    case ResultsState::failed: return QStringLiteral("failed");
    case ResultsState::loading: return QStringLiteral("loading");
    case ResultsState::noResults: return QStringLiteral("noResults");
    case ResultsState::list: return QStringLiteral("list");
    }
    return {};
}

namespace palette_text {

QString fieldHint(const Situation& s) {
    if (s.addMode)
        return (s.slim ? QStringLiteral("Add to ") : QStringLiteral("Find artists, albums or tracks to add to ")) + s.playlistName;
    if (s.inHere) return QStringLiteral("Search ") + s.hereLabel;
    return s.slim ? QStringLiteral("Search") : QStringLiteral("Search artists, albums, tracks, playlists, radios");
}

QString typingHint(const Situation& s) {
    if (s.inHere) return QStringLiteral("Type to search ") + s.hereLabel + QLatin1Char('.');
    if (s.addMode)
        return QStringLiteral("Type to find an artist, album or track to add to \"") + s.playlistName + QStringLiteral("\".");
    if (s.scopeActive) return QStringLiteral("Type to search the libraries on in the sidebar.");
    return QStringLiteral("Type to search across every library.");
}

// The first kind the hit holds decides the line, and a hit holding none of them gets an empty one.
QString subtitle(const SearchHit& hit) {
    if (hit.artist) return hit.composer ? QStringLiteral("Composer") : QStringLiteral("Artist");
    if (hit.album) {
        QString line = hit.album->artistName;
        // The year is optional: with 1999 the line reads "Name · 1999", without it just "Name".
        if (hit.album->year) line += QStringLiteral(" · ") + QString::number(*hit.album->year);
        return line;
    }
    if (hit.track) {
        // A blank album title would leave a separator with nothing after it, so the artist stands
        // alone.
        if (hit.track->albumTitle.trimmed().isEmpty()) return hit.track->artistName;
        return hit.track->artistName + QStringLiteral(" · ") + hit.track->albumTitle;
    }
    if (hit.radio) return RadioActions::kindLine(hit.radio->seed.kind);
    if (hit.playlist) return QString::number(hit.playlist->trackCount) + QStringLiteral(" tracks");
    return {};
}

// A selected hit outranks the scope, so a playlist selected in the all scope gets "open" and
// "play". With nothing selected, the tracks scope gives "play", "start radio", "add to queue" and
// "play next", while the books scope gives "open" and "play" and no queue hints.
QList<FooterHint> footerHints(const Situation& s, const SearchHit* selected, SearchScope shown) {
    QList<FooterHint> hints{{{QStringLiteral("↑"), QStringLiteral("↓")}, QStringLiteral("move")}};
    if (s.addMode) {
        hints.append({{QStringLiteral("↵")}, QStringLiteral("add to ") + s.playlistName});
        return hints;
    }
    if (s.inHere) {
        hints.append({{QStringLiteral("↵")}, QStringLiteral("show in playlist")});
        hints.append({{QStringLiteral("Ctrl ↵")}, QStringLiteral("play from here")});
        hints.append({{QStringLiteral("⇧↵")}, QStringLiteral("add to queue")});
        hints.append({{QStringLiteral("Alt ↵")}, QStringLiteral("play next")});
        return hints;
    }
    const bool plays = selected ? (selected->track || selected->radio)
                                : (shown == SearchScope::tracks || shown == SearchScope::radios);
    const bool book = selected ? selected->book : shown == SearchScope::books;
    const bool ctrlPlays = selected ? (selected->playlist || selected->book)
                                    : (shown == SearchScope::playlists || shown == SearchScope::books);
    hints.append({{QStringLiteral("↵")}, plays ? QStringLiteral("play") : QStringLiteral("open")});
    hints.append({{QStringLiteral("Ctrl ↵")}, ctrlPlays ? QStringLiteral("play") : QStringLiteral("start radio")});
    if (!book) {
        hints.append({{QStringLiteral("⇧↵")}, QStringLiteral("add to queue")});
        hints.append({{QStringLiteral("Alt ↵")}, QStringLiteral("play next")});
    }
    return hints;
}

QString resultCount(qsizetype count, qsizetype librariesSearched) {
    QString text = ks::countText(count, QStringLiteral("result"), QStringLiteral("results"));
    // Three libraries add " in 3 libraries"; zero or one adds nothing, so the fixed plural always
    // fits.
    if (librariesSearched > 1) text += QStringLiteral(" in ") + QString::number(librariesSearched) + QStringLiteral(" libraries");
    return text;
}

} // namespace palette_text

} // namespace app

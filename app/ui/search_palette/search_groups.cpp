/*
 * Turns one search answer into the headed groups the palette lists. `of` settles first which
 * albums count as books, because that set is taken out of both Albums and Tracks. It then builds
 * one list of candidates per heading and hands each to the local `add`, which drops what is out of
 * scope and cuts the rest to `perGroup`. Nothing is kept between calls: the input comes in through
 * GroupInputs, and a null `results` gives an empty list.
 */
#include "app/ui/search_palette/search_groups.h"

#include "app/books/book_rules.h"
#include "app/ui/library/books/book_actions.h"

#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

QString folded(const QString& name) { return name.trimmed().toLower(); }

// Splits at runs of characters that are neither letters nor digits in any script, so "AC/DC live"
// gives ac, dc and live. A text of punctuation alone gives no words.
QStringList wordsOf(const QString& text) {
    static const QRegularExpression apart(QStringLiteral("[^\\p{L}\\p{N}]+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.toLower().split(apart, Qt::SkipEmptyParts);
}

bool offers(const GroupInputs& in, SearchScope scope) { return in.offered.contains(scope); }

} // namespace

// The name test joins the records that two libraries keep of one artist under different ids.
bool SearchGroups::sameArtist(const ks::Artist& a, const ks::Artist& b) {
    return a.id == b.id || folded(a.name) == folded(b.name);
}

// A playlist has no library of its own, so the callback answers for it, and without a callback it
// passes. A radio has no library either and passes whatever the scope is.
bool SearchGroups::inScope(const SearchHit& hit, const GroupInputs& in) {
    if (hit.playlist) return !in.playlistVisible || in.playlistVisible(hit.playlist->id);
    if (!in.scopeIds) return true;
    const std::optional<ks::Library> library = hit.library();
    if (!library && !hit.track) return true;
    return library && in.scopeIds->contains(library->id);
}

// `taken` keeps the first record met for an id, so the order of the three passes matters: an album
// from the answer wins over one rebuilt from a track, and that one over one rebuilt from the
// shelf.
QList<ks::Album> SearchGroups::bookHits(const GroupInputs& in) {
    QList<ks::Album> books;
    if (!in.results) return books;
    QSet<QString> taken;
    const auto take = [&](const ks::Album& album) {
        if (taken.contains(album.id)) return;
        taken.insert(album.id);
        books.append(album);
    };
    for (const ks::Album& album : in.results->albums) {
        const bool bookGenre = std::any_of(album.genres.begin(), album.genres.end(), [](const QString& g) { return isBookGenre(g); });
        if (in.bookLibraries.contains(album.library.id) || bookGenre) take(album);
    }
    // A track without an album id is passed over, since the album built from it would have an
    // empty id.
    for (const ks::Track& track : in.results->tracks)
        if (track.albumId && isBookTrack(track, in.bookLibraries)) take(albumOfTrack(track));
    const QString query = in.query.trimmed().toLower();
    // Each text contains the empty string, so a blank query would bring in the whole shelf. The
    // line break between title and author keeps a query from matching across the two.
    if (!query.isEmpty())
        for (const Book& book : in.shelf)
            if ((book.title + QLatin1Char('\n') + book.author).toLower().contains(query)) take(BookActions::albumOf(book));
    return books;
}

QList<ks::Artist> SearchGroups::composerHits(const GroupInputs& in) {
    QList<ks::Artist> composers;
    if (!in.results) return composers;
    for (const ks::Artist& composer : in.results->composers) {
        if (in.bookLibraries.contains(composer.library.id)) continue;
        const bool listed = std::any_of(in.results->artists.begin(), in.results->artists.end(),
                                        [&](const ks::Artist& artist) { return sameArtist(artist, composer); });
        if (listed) continue;
        // A composer whom no track of the answer credits stays, as nothing speaks against them.
        // With three credited tracks, all of them book tracks, the composer is left out; one music
        // track among the three keeps them.
        int credited = 0;
        bool onlyBooks = true;
        for (const ks::Track& track : in.results->tracks) {
            const QList<ks::Credit> credits = track.contributorsAs(ks::CreditRole::composer);
            // The name is compared as well because a credit may come without an id.
            const bool creditsIt = std::any_of(credits.begin(), credits.end(), [&](const ks::Credit& credit) {
                return (credit.id && *credit.id == composer.id) || folded(credit.name) == folded(composer.name);
            });
            if (!creditsIt) continue;
            ++credited;
            if (!isBookTrack(track, in.bookLibraries)) onlyBooks = false;
        }
        if (credited > 0 && onlyBooks) continue;
        composers.append(composer);
    }
    return composers;
}

// "mil dav" finds a radio named "Miles Davis", and so does "dav mil", but "iles" does not, as a
// word has to begin with what was typed.
QList<SavedRadio> SearchGroups::radiosFor(const QList<SavedRadio>& radios, const QString& text) {
    const QStringList query = wordsOf(text);
    QList<SavedRadio> found;
    // `all_of` over no words is true, so without this return a blank text would list all the
    // radios.
    if (query.isEmpty()) return found;
    for (const SavedRadio& radio : radios) {
        const QStringList words = wordsOf(radio.name + QLatin1Char(' ') + radio.seed.artistName.value_or(QString()));
        const bool all = std::all_of(query.begin(), query.end(), [&words](const QString& wanted) {
            return std::any_of(words.begin(), words.end(), [&wanted](const QString& word) { return word.startsWith(wanted); });
        });
        if (all) found.append(radio);
    }
    return found;
}

QList<SearchGroup> SearchGroups::of(const GroupInputs& in) {
    QList<SearchGroup> groups;
    if (!in.results) return groups;
    const ks::SearchResults& results = *in.results;

    // Where Books is not offered, `bookIds` stays empty, and audiobooks remain under Albums and
    // Tracks instead of vanishing from the answer.
    const bool books = offers(in, SearchScope::books);
    const QList<ks::Album> bookAlbums = books ? bookHits(in) : QList<ks::Album>{};
    QSet<QString> bookIds;
    for (const ks::Album& album : bookAlbums) bookIds.insert(album.id);

    const auto add = [&](const QString& heading, SearchScope scope, const QList<SearchHit>& candidates) {
        if (!offers(in, scope) || (in.shown != SearchScope::all && in.shown != scope)) return;
        SearchGroup group{heading, scope, {}};
        // The scope is tested before a hit is counted, so hits outside it do not use up places of
        // the group.
        for (const SearchHit& hit : candidates) {
            if (group.hits.size() >= perGroup) break;
            if (inScope(hit, in)) group.hits.append(hit);
        }
        if (!group.hits.isEmpty()) groups.append(group);
    };

    QList<SearchHit> hits;
    for (const ks::Artist& artist : results.artists) hits.append(SearchHit::ofArtist(artist));
    add(QStringLiteral("Artists"), SearchScope::artists, hits);

    hits.clear();
    // `add` would drop the group anyway; asking here spares the nested scan of `composerHits`.
    if (offers(in, SearchScope::composers))
        for (const ks::Artist& composer : composerHits(in)) hits.append(SearchHit::ofArtist(composer, true));
    add(QStringLiteral("Composers"), SearchScope::composers, hits);

    hits.clear();
    for (const ks::Album& album : results.albums)
        if (!bookIds.contains(album.id)) hits.append(SearchHit::ofAlbum(album));
    add(QStringLiteral("Albums"), SearchScope::albums, hits);

    hits.clear();
    for (const ks::Album& album : bookAlbums) hits.append(SearchHit::ofAlbum(album, true));
    add(QStringLiteral("Books"), SearchScope::books, hits);

    hits.clear();
    for (const ks::Track& track : results.tracks) {
        // The second test catches tracks that do not look like book tracks themselves but belong
        // to an album listed as a book, for its genre or from the shelf.
        if (books && (isBookTrack(track, in.bookLibraries) || (track.albumId && bookIds.contains(*track.albumId)))) continue;
        hits.append(SearchHit::ofTrack(track));
    }
    add(QStringLiteral("Tracks"), SearchScope::tracks, hits);

    hits.clear();
    for (const ks::Playlist& playlist : results.playlists) hits.append(SearchHit::ofPlaylist(playlist));
    add(QStringLiteral("Playlists"), SearchScope::playlists, hits);

    hits.clear();
    if (offers(in, SearchScope::radios))
        for (const SavedRadio& radio : radiosFor(in.radios, in.query)) hits.append(SearchHit::ofRadio(radio));
    add(QStringLiteral("Radios"), SearchScope::radios, hits);
    return groups;
}

} // namespace app

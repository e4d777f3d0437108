// The palette's rules that need no library: the grouping of an answer (scopes, caps, books,
// composers, radios and the library scope), the here filter, the underlined part of a title and
// the texts of the view.
#include "app/ui/search_palette/highlighted_title.h"
#include "app/ui/search_palette/search_groups.h"
#include "app/ui/search_palette/search_here.h"
#include "app/ui/search_palette/search_palette_model.h"
#include "app/ui/search_palette/search_palette_texts.h"

#include <gtest/gtest.h>

using app::GroupInputs;
using app::SearchGroups;
using app::SearchHit;
using app::SearchScope;

namespace {
namespace search_rules {

// The ids carry the weight in these tests: books.id goes into bookLibraries and music.id into
// scopeIds. The server library is in neither set, so what it holds can count as a book only
// through its genre or its album.
const ks::Library music{QStringLiteral("f~l1"), QStringLiteral("Music")};
const ks::Library server{QStringLiteral("s~1"), QStringLiteral("Server")};
const ks::Library books{QStringLiteral("f~l2"), QStringLiteral("Audiobooks")};

// sortName follows name, and the library defaults to music, so a test names a library only where
// the outcome depends on it.
ks::Artist artist(const QString& id, const QString& name, const ks::Library& library = music) {
    ks::Artist made;
    made.id = id;
    made.name = name;
    made.sortName = name;
    made.library = library;
    return made;
}

// The artist is "Someone" and no year is set, which is why the subtitle test expects just
// "Someone" for an album taken straight from here.
ks::Album album(const QString& id, const QString& title, const ks::Library& library = music, QStringList genres = {}) {
    ks::Album made;
    made.id = id;
    made.title = title;
    made.sortTitle = title;
    made.artistName = QStringLiteral("Someone");
    made.library = library;
    made.genres = genres;
    return made;
}

// Without an albumId the track points to no album, though it still has an album title. The
// defaults give the subtitle "Someone · An Album".
ks::Track track(const QString& id, const QString& title, const ks::Library& library = music,
                std::optional<QString> albumId = std::nullopt, QString albumTitle = QStringLiteral("An Album")) {
    ks::Track made;
    made.id = id;
    made.title = title;
    made.artistName = QStringLiteral("Someone");
    made.albumTitle = albumTitle;
    made.albumId = albumId;
    made.library = library;
    return made;
}

// Takes the track by value and hands it back, so it can wrap track() inside a list. A credit
// without an id can be tied to a composer by its name only; the composer test uses both kinds.
ks::Track composedBy(ks::Track made, const QString& name, std::optional<QString> id = std::nullopt) {
    made.contributors.append(ks::Credit{ks::CreditRole::composer, name, id, std::nullopt});
    return made;
}

// The seed's id is built from the radio's own, so "r1" gives "f~a-r1". The seed is an artist
// unless a test changes its kind, and artistName is a second text by which the radio can be found.
app::SavedRadio radio(const QString& id, const QString& name, std::optional<QString> artistName = std::nullopt) {
    app::SavedRadio made;
    made.id = id;
    made.name = name;
    made.seed.kind = ks::RadioKind::artist;
    made.seed.id = QStringLiteral("f~a-") + id;
    made.seed.title = name;
    made.seed.artistName = artistName;
    return made;
}

// SearchScope::here is not in the list. Tests copy it into GroupInputs::offered and remove scopes
// from that copy, so the constant stays whole for the next test.
const QList<SearchScope> everyScope{SearchScope::all,    SearchScope::artists, SearchScope::composers,
                                    SearchScope::albums, SearchScope::books,   SearchScope::tracks,
                                    SearchScope::playlists, SearchScope::radios};

// "Heading: title, title | Heading: …"
QString shown(const QList<app::SearchGroup>& groups) {
    // The order of the groups, the order of the hits and the headings all end up in one string, so
    // a single comparison checks the three together. No groups give an empty string, which equals
    // QString().
    QStringList parts;
    for (const app::SearchGroup& group : groups) {
        QStringList titles;
        for (const SearchHit& hit : group.hits) titles << hit.title();
        parts << group.heading + QStringLiteral(": ") + titles.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace search_rules
} // namespace

using namespace search_rules;

TEST(SearchGroups, eachKindListsUnderItsHeadingAndASingleKindScopeKeepsToItsOwnCapOfSix) {
    ks::SearchResults results;
    // Eight tracks are two more than the cap, so Tide 7 and Tide 8 would show up in the expected
    // text if the cap were lost.
    for (int i = 1; i <= 8; ++i) results.tracks << track(QStringLiteral("f~t%1").arg(i), QStringLiteral("Tide %1").arg(i));
    results.artists << artist(QStringLiteral("f~a1"), QStringLiteral("Tide Pool"));
    results.albums << album(QStringLiteral("f~b1"), QStringLiteral("Tidewater"));
    ks::Playlist list;
    list.id = QStringLiteral("f~p1");
    list.title = QStringLiteral("Tidal");
    results.playlists << list;
    GroupInputs in;
    // GroupInputs keeps a pointer to the results, so they have to outlive every call that is made
    // with it.
    in.results = &results;
    in.offered = everyScope;
    // The query is needed for the radios, which are not part of the answer. The answer's own hits
    // are taken as already matched: the composer test sets no query and still gets its groups.
    in.query = QStringLiteral("tide");
    in.radios = {radio(QStringLiteral("r1"), QStringLiteral("Tide radio"))};

    EXPECT_EQ(shown(SearchGroups::of(in)), QStringLiteral("Artists: Tide Pool | Albums: Tidewater | "
                                                          "Tracks: Tide 1, Tide 2, Tide 3, Tide 4, Tide 5, Tide 6 | "
                                                          "Playlists: Tidal | Radios: Tide radio"));
    // Only the scope shown changes here. The track group has the view to itself now and still
    // stops at six.
    in.shown = SearchScope::tracks;
    EXPECT_EQ(shown(SearchGroups::of(in)), QStringLiteral("Tracks: Tide 1, Tide 2, Tide 3, Tide 4, Tide 5, Tide 6"));
    // A scope that is not offered lists nothing, even when it is the one shown.
    in.offered.removeAll(SearchScope::playlists);
    in.shown = SearchScope::playlists;
    EXPECT_EQ(shown(SearchGroups::of(in)), QString());
    // Back in the mixed view the playlist stays away as well, because offered still lacks its
    // scope.
    in.shown = SearchScope::all;
    EXPECT_FALSE(shown(SearchGroups::of(in)).contains(QStringLiteral("Playlists")));
}

TEST(SearchGroups, aComposerIsListedUnlessItIsAnArtistTooLivesInABookLibraryOrOnlyComposesBooks) {
    // Five composers go in and two come out. Ines Varga has no track in the answer and is kept, so
    // a composer is held back only when there are tracks and all of them are books.
    ks::SearchResults results;
    // This artist shares neither id nor library with the first composer below. They are taken for
    // one person by name alone: "  juniper VALE " without its outer spaces and without regard to
    // case is "juniper vale".
    results.artists << artist(QStringLiteral("f~a1"), QStringLiteral("Juniper Vale"));
    results.composers << artist(QStringLiteral("s~c9"), QStringLiteral("  juniper VALE "), server)
                      << artist(QStringLiteral("f~c2"), QStringLiteral("Ines Varga"))
                      << artist(QStringLiteral("f~c3"), QStringLiteral("Edda Sand"))
                      << artist(QStringLiteral("f~c4"), QStringLiteral("Shelf Writer"), books)
                      << artist(QStringLiteral("f~c5"), QStringLiteral("Both Ways"));
    // Edda Sand composes only book tracks; Both Ways a book and a song.
    results.tracks << composedBy(track(QStringLiteral("f~t1"), QStringLiteral("Chapter 1"), books), QStringLiteral("Edda Sand"))
                   << composedBy(track(QStringLiteral("f~t2"), QStringLiteral("Chapter 2"), books), QStringLiteral("edda sand"))
                   << composedBy(track(QStringLiteral("f~t3"), QStringLiteral("Prologue"), books), QStringLiteral("Someone else"),
                                 QStringLiteral("f~c5"))
                   << composedBy(track(QStringLiteral("f~t4"), QStringLiteral("A Song")), QStringLiteral("Both Ways"));
    GroupInputs in;
    in.results = &results;
    in.offered = everyScope;
    // Shelf Writer falls out through this set, since the library of that composer is the one named
    // here. The same set marks the three chapters above as book tracks.
    in.bookLibraries = {books.id};

    // composerHits() is asked directly first, so a failure tells whether the choice of composers
    // or the grouping after it went wrong.
    const QList<ks::Artist> composers = SearchGroups::composerHits(in);
    QStringList names;
    for (const ks::Artist& composer : composers) names << composer.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ines Varga"), QStringLiteral("Both Ways")}));
    const QString groups = shown(SearchGroups::of(in));
    // Only the beginning is compared, because the tracks of the answer bring further groups after
    // the composers.
    EXPECT_TRUE(groups.startsWith(QStringLiteral("Artists: Juniper Vale | Composers: Ines Varga, Both Ways"))) << groups.toStdString();
}

TEST(SearchGroups, booksListUnderBooksOnlyWhileTheScopeIsOfferedAndHoldBackTheirAlbumsAndTracks) {
    ks::SearchResults results;
    // An album is a book by either of two signs: its library is in bookLibraries, as for the
    // first, or it has the audiobook genre, as for the second. The genre is compared without its
    // outer spaces. The third album has neither sign.
    results.albums << album(QStringLiteral("f~b1"), QStringLiteral("The Long Harbour"), books)
                   << album(QStringLiteral("s~b2"), QStringLiteral("Harbour Tales"), server, {QStringLiteral(" Audiobook ")})
                   << album(QStringLiteral("f~b3"), QStringLiteral("Harbour Lights"));
    // The second track shows no sign of its own: its library is not a book library. It is held
    // back because its albumId, s~b2, is that of an album already known as a book.
    results.tracks << track(QStringLiteral("f~t1"), QStringLiteral("Harbour, part 1"), books, QStringLiteral("f~b1"))
                   << track(QStringLiteral("s~t2"), QStringLiteral("Harbour, told"), server, QStringLiteral("s~b2"))
                   << track(QStringLiteral("f~t3"), QStringLiteral("Harbour Wall"), music, QStringLiteral("f~b3"))
                   // A book track of an album the answer did not list becomes a book of its own.
                   << track(QStringLiteral("f~t4"), QStringLiteral("Harbour Ghosts, 1"), books, QStringLiteral("f~b4"),
                            QStringLiteral("Harbour Ghosts"));
    // The title of this shelf book does not contain the query. It is found through its author, as
    // "harbour" is the beginning of "Harbourmaster".
    app::Book shelved;
    shelved.id = QStringLiteral("s~b7");
    shelved.title = QStringLiteral("Old Shelf Book");
    shelved.author = QStringLiteral("A. Harbourmaster");
    GroupInputs in;
    in.results = &results;
    in.offered = everyScope;
    in.bookLibraries = {books.id};
    // Spaces around the query and its upper case must make no difference to the search of the
    // shelf.
    in.query = QStringLiteral(" HARBOUR ");
    in.shelf = {shelved};

    // Books come in a fixed order: the albums of the answer, then the book made from a track whose
    // album was not listed, then the shelf.
    EXPECT_EQ(shown(SearchGroups::of(in)),
              QStringLiteral("Albums: Harbour Lights | Books: The Long Harbour, Harbour Tales, Harbour Ghosts, Old Shelf Book | "
                             "Tracks: Harbour Wall"));
    // Without the Books scope (add mode, a library without books) they are albums and tracks again.
    in.offered.removeAll(SearchScope::books);
    // The shelf book disappears with the scope, and Harbour Ghosts does not turn into an album:
    // only its track comes back. The remaining hits keep the order of the answer.
    EXPECT_EQ(shown(SearchGroups::of(in)),
              QStringLiteral("Albums: The Long Harbour, Harbour Tales, Harbour Lights | "
                             "Tracks: Harbour, part 1, Harbour, told, Harbour Wall, Harbour Ghosts, 1"));
}

TEST(SearchGroups, theLibraryScopeKeepsHitsOfItsLibrariesRadiosAlwaysAndPlaylistsTheStoreShows) {
    ks::SearchResults results;
    results.artists << artist(QStringLiteral("f~a1"), QStringLiteral("Here Artist")) << artist(QStringLiteral("s~a2"), QStringLiteral("There Artist"), server);
    results.tracks << track(QStringLiteral("s~t1"), QStringLiteral("There Track"), server);
    // The playlists get no library here, so whether they are inside the scope has to be decided by
    // playlistVisible and not by scopeIds.
    ks::Playlist mine, theirs;
    mine.id = QStringLiteral("f~p1");
    mine.title = QStringLiteral("Mine");
    theirs.id = QStringLiteral("s~p2");
    theirs.title = QStringLiteral("Theirs");
    results.playlists << mine << theirs;
    app::Book shelved;
    shelved.id = QStringLiteral("f~b9");
    shelved.title = QStringLiteral("Here Book"); // without tracks its album has a library with no id
    GroupInputs in;
    in.results = &results;
    in.offered = everyScope;
    in.query = QStringLiteral("here");
    in.shelf = {shelved};
    // The name contains the query at the beginning of a word, so the radio matches. It then has to
    // show with and without a library scope.
    in.radios = {radio(QStringLiteral("r1"), QStringLiteral("Here There Radio"))};
    // With a set in place a hit stays only if the id of its library is in it. The server's artist
    // and track go, and so does the shelf book, whose empty library id is not in the set.
    in.scopeIds = QSet<QString>{music.id};
    // Stands in for the store's answer, deciding by the prefix of the id: f~p1 passes and s~p2
    // does not.
    in.playlistVisible = [](const QString& id) { return id.startsWith(QLatin1String("f~")); };

    EXPECT_EQ(shown(SearchGroups::of(in)), QStringLiteral("Artists: Here Artist | Playlists: Mine | Radios: Here There Radio"));
    // No set at all means no library scope, which differs from an empty set. Likewise an empty
    // function lets both playlists through.
    in.scopeIds.reset();
    in.playlistVisible = {};
    EXPECT_EQ(shown(SearchGroups::of(in)), QStringLiteral("Artists: Here Artist, There Artist | Books: Here Book | "
                                                          "Tracks: There Track | Playlists: Mine, Theirs | Radios: Here There Radio"));
}

TEST(SearchGroups, aRadioIsFoundByTheBeginningsOfItsWordsNeverByLettersInside) {
    // The second radio shares only the word "radio" with the first, so a query can pick one of
    // them, both or neither.
    const QList<app::SavedRadio> radios{radio(QStringLiteral("r1"), QStringLiteral("Night Bus radio"), QStringLiteral("The Quiet Engines")),
                                        radio(QStringLiteral("r2"), QStringLiteral("Jazz radio"))};
    struct Case {
        const char* query;
        QStringList found;
    };
    // Case and punctuation do not count: "NI, bu!" becomes the words "ni" and "bu", which begin
    // "Night" and "Bus". A query of punctuation alone leaves no words and finds nothing instead of
    // everything.
    const std::vector<Case> cases{
        {"n b", {QStringLiteral("r1")}},
        {"NI, bu!", {QStringLiteral("r1")}},
        {"quiet rad", {QStringLiteral("r1")}},     // the seed's artist counts
        {"ight", {}},                              // letters from the middle of a word
        {"radio", {QStringLiteral("r1"), QStringLiteral("r2")}},
        {"jazz night", {}},                        // every word must begin one of the radio's
        {" - ", {}},                               // no words
    };
    for (const Case& c : cases) {
        QStringList ids;
        // The ids are gathered in the order returned, so the "radio" case also checks that the
        // radios keep the order of the list.
        for (const app::SavedRadio& found : SearchGroups::radiosFor(radios, QString::fromUtf8(c.query))) ids << found.id;
        EXPECT_EQ(ids, c.found) << c.query;
    }
}

TEST(SearchHere, everyWordMustOccurInTheTitleArtistOrAlbumOfATrack) {
    // "Harbour" is in the album of the first and third track and in the title of the second, so
    // the one-word query has to look in both places to find all three.
    QList<ks::Track> tracks{track(QStringLiteral("f~1"), QStringLiteral("Low Tide"), music, std::nullopt, QStringLiteral("Harbour Lights")),
                            track(QStringLiteral("f~2"), QStringLiteral("Harbour Wall"), music, std::nullopt, QStringLiteral("Other")),
                            track(QStringLiteral("f~3"), QStringLiteral("Night Ferry"), music, std::nullopt, QStringLiteral("Harbour Lights"))};
    // track() gives each track the artist "Someone", so this one needs its own name for the artist
    // case to single it out.
    tracks[2].artistName = QStringLiteral("Ola Brandt");
    struct Case {
        const char* query;
        QList<qsizetype> found;
    };
    // The result holds positions in the track list, not tracks. "harbour wall tide" finds none
    // although each word occurs somewhere, because one track has to hold them all. A query of
    // spaces finds nothing either.
    const std::vector<Case> cases{
        {"tide   LIGHTS", {0}},       // title and album, several spaces apart
        {"harbour", {0, 1, 2}},
        {"brandt ferry", {2}},       // the artist counts
        {"harbour wall tide", {}},
        {"   ", {}},
        {"ide Ligh", {0}},           // pieces of words are enough
    };
    for (const Case& c : cases) EXPECT_EQ(app::SearchHere::matches(tracks, QString::fromUtf8(c.query)), c.found) << c.query;
}

TEST(HighlightedTitle, onlyTheMatchedLettersAreSetApartInTheTitlesOwnCaseAndNeverBeyondIt) {
    struct Case {
        QString title;
        QString query;
        QString before, match, after;
    };
    // Positions found in lower-cased text cannot be used on the title as they are. "İSTANBUL"
    // grows by one unit when lowered, so "stan" is found at 2 there but begins at 1 in the title.
    // In "AİB" the query "ai" ends halfway through the lowered "İ", and the match then takes the
    // whole character. Without a match the entire title is in before.
    const std::vector<Case> cases{
        {QStringLiteral("Harbour Lights"), QStringLiteral(" light "), QStringLiteral("Harbour "), QStringLiteral("Light"), QStringLiteral("s")},
        {QStringLiteral("Harbour Lights"), QStringLiteral("HAR"), QString(), QStringLiteral("Har"), QStringLiteral("bour Lights")},
        {QStringLiteral("Harbour Lights"), QStringLiteral("tide"), QStringLiteral("Harbour Lights"), QString(), QString()},
        {QStringLiteral("Harbour Lights"), QStringLiteral("   "), QStringLiteral("Harbour Lights"), QString(), QString()},
        // "İ" lower-cases to two code units: the pieces still fall on the title's own characters.
        {QStringLiteral("İSTANBUL"), QStringLiteral("stan"), QStringLiteral("İ"), QStringLiteral("STAN"), QStringLiteral("BUL")},
        {QStringLiteral("Aİ"), QStringLiteral("aİ"), QString(), QStringLiteral("Aİ"), QString()},
        {QStringLiteral("AİB"), QStringLiteral("ai"), QString(), QStringLiteral("Aİ"), QStringLiteral("B")},
    };
    for (const Case& c : cases) {
        const app::HighlightedTitle pieces = app::HighlightedTitle::of(c.title, c.query);
        EXPECT_EQ(pieces.before, c.before) << c.title.toStdString() << " / " << c.query.toStdString();
        EXPECT_EQ(pieces.match, c.match) << c.title.toStdString() << " / " << c.query.toStdString();
        EXPECT_EQ(pieces.after, c.after) << c.title.toStdString() << " / " << c.query.toStdString();
        // Whatever the query, the pieces put together must give the title back unchanged, with no
        // character lost, doubled or altered in case.
        EXPECT_EQ(pieces.before + pieces.match + pieces.after, c.title);
    }
}

TEST(HighlightedTitle, aTitleThatLooksLikeMarkupIsEscapedPieceByPiece) {
    const app::HighlightedTitle pieces = app::HighlightedTitle::of(QStringLiteral("<b>Not  bold</b> & <i>"), QStringLiteral("bold"));
    // of() cuts the raw title and styled() escapes each piece afterwards. In the other order a
    // query such as "lt" could match inside an entity. Spaces become &nbsp; because rich text
    // would draw the two after "Not" as one.
    EXPECT_EQ(pieces.styled(QStringLiteral("#abcdef")),
              QStringLiteral("&lt;b&gt;Not&nbsp;&nbsp;<u><font color=\"#abcdef\">bold</font></u>&lt;/b&gt;&nbsp;&amp;&nbsp;&lt;i&gt;"));
}

TEST(SearchPaletteTexts, theFieldAndTypingHintsFollowTheModeAndTheLayout) {
    // Each situation sets only what its case is about; the other members keep their defaults.
    app::palette_text::Situation plain;
    app::palette_text::Situation adding{.addMode = true, .playlistName = QStringLiteral("Road trip")};
    app::palette_text::Situation here{.inHere = true, .hereLabel = QStringLiteral("Late night drives")};
    app::palette_text::Situation scoped{.scopeActive = true};
    using app::palette_text::fieldHint;
    using app::palette_text::typingHint;
    EXPECT_EQ(fieldHint(plain), QStringLiteral("Search artists, albums, tracks, playlists, radios"));
    EXPECT_EQ(fieldHint(adding), QStringLiteral("Find artists, albums or tracks to add to Road trip"));
    EXPECT_EQ(fieldHint(here), QStringLiteral("Search Late night drives"));
    // The slim layout shortens the plain and the add hint. The hint of the here scope reads the
    // same in both layouts.
    plain.slim = adding.slim = here.slim = true;
    EXPECT_EQ(fieldHint(plain), QStringLiteral("Search"));
    EXPECT_EQ(fieldHint(adding), QStringLiteral("Add to Road trip"));
    EXPECT_EQ(fieldHint(here), QStringLiteral("Search Late night drives"));

    // slim is still on for plain, adding and here, so these lines also show that the typing hint
    // is not shortened with the field's hint.
    EXPECT_EQ(typingHint(plain), QStringLiteral("Type to search across every library."));
    EXPECT_EQ(typingHint(scoped), QStringLiteral("Type to search the libraries on in the sidebar."));
    EXPECT_EQ(typingHint(adding), QStringLiteral("Type to find an artist, album or track to add to \"Road trip\"."));
    EXPECT_EQ(typingHint(here), QStringLiteral("Type to search Late night drives."));
}

TEST(SearchPaletteTexts, eachKindOfHitHasItsOwnLineBelowItsTitle) {
    ks::Album withYear = album(QStringLiteral("f~b1"), QStringLiteral("Tidewater"));
    withYear.artistName = QStringLiteral("Maren Holt");
    // With a year the line is artist, dot and year. The album further down has none and must end
    // after the artist, without a dangling dot.
    withYear.year = 2019;
    // An album title of spaces counts as none, so the separator goes with it and only "Someone" is
    // left.
    ks::Track blank = track(QStringLiteral("f~t1"), QStringLiteral("Lone"), music, std::nullopt, QStringLiteral("   "));
    ks::Playlist one;
    one.id = QStringLiteral("f~p1");
    one.trackCount = 1;
    app::SavedRadio genre = radio(QStringLiteral("r1"), QStringLiteral("Jazz radio"));
    // The word before "radio" in the line comes from the kind of the seed, not from the radio's
    // name.
    genre.seed.kind = ks::RadioKind::genre;
    struct Case {
        SearchHit hit;
        QString line;
    };
    // The flag given as the second argument decides the wording for one and the same artist:
    // "Artist" without it, "Composer" with it.
    const std::vector<Case> cases{
        {SearchHit::ofArtist(artist(QStringLiteral("f~a"), QStringLiteral("A"))), QStringLiteral("Artist")},
        {SearchHit::ofArtist(artist(QStringLiteral("f~a"), QStringLiteral("A")), true), QStringLiteral("Composer")},
        {SearchHit::ofAlbum(withYear), QStringLiteral("Maren Holt · 2019")},
        {SearchHit::ofAlbum(album(QStringLiteral("f~b2"), QStringLiteral("B")), true), QStringLiteral("Someone")},
        {SearchHit::ofTrack(track(QStringLiteral("f~t2"), QStringLiteral("T"))), QStringLiteral("Someone · An Album")},
        {SearchHit::ofTrack(blank), QStringLiteral("Someone")},
        {SearchHit::ofRadio(radio(QStringLiteral("r2"), QStringLiteral("R"))), QStringLiteral("Artist radio")},
        {SearchHit::ofRadio(genre), QStringLiteral("Genre radio")},
        {SearchHit::ofPlaylist(one), QStringLiteral("1 tracks")},
    };
    for (const Case& c : cases) EXPECT_EQ(app::palette_text::subtitle(c.hit), c.line) << c.line.toStdString();
}

TEST(SearchPaletteTexts, theFooterHintsFollowTheSelectedHitOrTheScopeShown) {
    using app::FooterHint;
    // Writes a hint as keys, equals sign, label: the keys "Ctrl" and "↵" with "play" give "Ctrl
    // ↵=play". "⇧↵" has no space between its signs, so it is a single entry in keys.
    const auto labels = [](const QList<FooterHint>& hints) {
        QStringList out;
        for (const FooterHint& hint : hints) out << hint.keys.join(QLatin1Char(' ')) + QLatin1Char('=') + hint.label;
        return out.join(QStringLiteral(", "));
    };
    app::palette_text::Situation plain;
    const SearchHit song = SearchHit::ofTrack(track(QStringLiteral("f~t"), QStringLiteral("T")));
    const SearchHit book = SearchHit::ofAlbum(album(QStringLiteral("f~b"), QStringLiteral("B")), true);
    ks::Playlist list;
    // A playlist with nothing filled in is enough, since the expected hints depend on the kind of
    // the hit and not on its content.
    const SearchHit playlist = SearchHit::ofPlaylist(list);
    const SearchHit singer = SearchHit::ofArtist(artist(QStringLiteral("f~a"), QStringLiteral("A")));
    struct Case {
        const SearchHit* hit;
        SearchScope scope;
        QString hints;
    };
    const QString move = QStringLiteral("↑ ↓=move, ");
    // A selected hit goes before the scope: the artist under the tracks scope reads "open", not
    // "play". Only without a hit does the scope decide. Ctrl Enter starts a radio for most kinds
    // but plays a playlist or a book, and a book has no queue hints.
    const std::vector<Case> cases{
        {&song, SearchScope::all, move + QStringLiteral("↵=play, Ctrl ↵=start radio, ⇧↵=add to queue, Alt ↵=play next")},
        {&singer, SearchScope::tracks, move + QStringLiteral("↵=open, Ctrl ↵=start radio, ⇧↵=add to queue, Alt ↵=play next")},
        {&playlist, SearchScope::all, move + QStringLiteral("↵=open, Ctrl ↵=play, ⇧↵=add to queue, Alt ↵=play next")},
        {&book, SearchScope::all, move + QStringLiteral("↵=open, Ctrl ↵=play")},
        {nullptr, SearchScope::radios, move + QStringLiteral("↵=play, Ctrl ↵=start radio, ⇧↵=add to queue, Alt ↵=play next")},
        {nullptr, SearchScope::books, move + QStringLiteral("↵=open, Ctrl ↵=play")},
        {nullptr, SearchScope::albums, move + QStringLiteral("↵=open, Ctrl ↵=start radio, ⇧↵=add to queue, Alt ↵=play next")},
    };
    for (const Case& c : cases) EXPECT_EQ(labels(app::palette_text::footerHints(plain, c.hit, c.scope)), c.hints);

    // In the here scope Enter shows the row whatever the hit; in add mode it adds.
    app::palette_text::Situation here{.inHere = true};
    // The same artist read "open" in the table above; here the situation overrules the kind of the
    // hit.
    EXPECT_EQ(labels(app::palette_text::footerHints(here, &singer, SearchScope::here)),
              move + QStringLiteral("↵=show in playlist, Ctrl ↵=play from here, ⇧↵=add to queue, Alt ↵=play next"));
    app::palette_text::Situation adding{.addMode = true, .playlistName = QStringLiteral("Road trip")};
    // Add mode leaves moving and adding only: the hints for radio, queue and play next are gone,
    // even for a track.
    EXPECT_EQ(labels(app::palette_text::footerHints(adding, &song, SearchScope::all)), move + QStringLiteral("↵=add to Road trip"));

    // The first number is the count of results, the second that of the libraries. "result" is
    // singular for exactly 1, so 0 takes the plural, and the libraries are mentioned from two on.
    EXPECT_EQ(app::palette_text::resultCount(12, 1), QStringLiteral("12 results"));
    EXPECT_EQ(app::palette_text::resultCount(1, 1), QStringLiteral("1 result"));
    EXPECT_EQ(app::palette_text::resultCount(0, 1), QStringLiteral("0 results"));
    EXPECT_EQ(app::palette_text::resultCount(12, 2), QStringLiteral("12 results in 2 libraries"));
}

TEST(SearchPaletteModel, theSlimLayoutIsForWindowsNarrowerThan720OrLowerThan520) {
    // One side below its limit is enough: 700 is under 720 in the first case, 500 under 520 in the
    // second. A window of exactly 720 by 520 still gets the full layout.
    EXPECT_TRUE(app::SearchPaletteModel::slimIn(QSizeF(700, 800)));
    EXPECT_TRUE(app::SearchPaletteModel::slimIn(QSizeF(1000, 500)));
    EXPECT_FALSE(app::SearchPaletteModel::slimIn(QSizeF(720, 520)));
    EXPECT_FALSE(app::SearchPaletteModel::slimIn(QSizeF(1000, 800)));
}

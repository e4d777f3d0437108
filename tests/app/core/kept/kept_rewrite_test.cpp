/*
 * Checks how kept values are laid over a source's tracks and albums when the combined backend
 * hands them out. A test keeps fields in an in-memory store under the source id and raw id, passes
 * a raw track or album through trackOf or albumOf, and compares the copy that comes back with
 * tagged ids. Values on a track win over those on its album, and either wins over the source.
 * Blank or empty values differ by field: some clear the source's value, others leave it in place.
 * The last tests cover artists renamed inside a line of names, and opened files, which ignore the
 * store.
 */
#include "app/core/kept/kept_rewrite.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/kept/tag_store.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using app::CombinedBackend;
using app::KeptRewrite;
using app::TagStore;
using ks::ItemKind;
using ks::MetadataField;
using kstest::trackIn;

namespace {

// Shows a reference as "name=id", with "-" where there is no id, so a lost or wrongly given id
// shows up in a plain string comparison.
QStringList namesOf(const QList<ks::ArtistRef>& refs) {
    QStringList names;
    for (const ks::ArtistRef& ref : refs) names.append(ref.name + QLatin1Char('=') + ref.id.value_or(QStringLiteral("-")));
    return names;
}

// Adds the role in front, as in "performer:Cy=s~r3". The fourth value of a credit, such as the
// violin of Cy, is not part of the text.
QStringList creditsOf(const QList<ks::Credit>& credits) {
    QStringList shown;
    for (const ks::Credit& credit : credits)
        shown.append(ks::toString(credit.role) + QLatin1Char(':') + credit.name + QLatin1Char('=') +
                     credit.id.value_or(QStringLiteral("-")));
    return shown;
}

class KeptOverItems : public testing::Test {
protected:
    KeptOverItems() {
        combined.setKeptTags(store.get());
        combined.setItemRewrite(std::make_unique<KeptRewrite>(store.get()));
        combined.setSources(nullptr, {{QStringLiteral("s"), server.get()}});
    }

    // Calls add up: a second field for the same item joins the first, and a second value for the
    // same field replaces it.
    void keep(ItemKind kind, const QString& rawId, MetadataField field, std::optional<ks::MetadataValue> value) {
        ks::MetadataValues values;
        values[field] = std::move(value);
        store->update(server->sourceId(), kind, {rawId}, {}, values, {});
    }

    // Builds the track as the source would give it, with raw ids and b1 as its album. The store is
    // not consulted here; kept values come in when the result goes through trackOf. A new copy is
    // returned each time, so a test may change its own.
    ks::Track track() const {
        ks::Track track = trackIn(QStringLiteral("t1"), QStringLiteral("Song"), server->libraryList[0], QStringLiteral("b1"));
        track.sortTitle = QStringLiteral("Song, The");
        track.artistName = QStringLiteral("Ann");
        track.artistId = QStringLiteral("r1");
        track.albumArtist = QStringLiteral("Ann");
        // The second name has spaces around it and a lower case letter, which makes it a test for
        // name matching: a kept "BO" must still find r2.
        track.albumArtists = {{QStringLiteral("Ann"), QStringLiteral("r1")}, {QStringLiteral("  bo "), QStringLiteral("r2")}};
        track.comment = QStringLiteral("Nice");
        track.originalYear = 1970;
        // The conductors stand on either side of the composer, so the expected lists also show
        // where replaced credits are placed.
        track.contributors = {{ks::CreditRole::performer, QStringLiteral("Cy"), QStringLiteral("r3"), QStringLiteral("violin")},
                              {ks::CreditRole::conductor, QStringLiteral("Di"), std::nullopt, std::nullopt},
                              {ks::CreditRole::composer, QStringLiteral("Ed"), QStringLiteral("r5"), std::nullopt},
                              {ks::CreditRole::conductor, QStringLiteral("Fa"), std::nullopt, std::nullopt}};
        return track;
    }

    std::unique_ptr<TagStore> store = TagStore::inMemory();
    std::unique_ptr<kstest::FakeBackend> server = kstest::sourceWithLibrary(QStringLiteral("srv"), QStringLiteral("Home"));
    CombinedBackend combined;
};

} // namespace

TEST_F(KeptOverItems, withNothingKeptATrackOnlyGetsItsIdsTagged) {
    const ks::Track shown = combined.trackOf(track(), QStringLiteral("s"));
    EXPECT_EQ(shown.id, QStringLiteral("s~t1"));
    EXPECT_EQ(shown.albumId, QStringLiteral("s~b1"));
    EXPECT_EQ(shown.artistId, QStringLiteral("s~r1"));
    EXPECT_EQ(shown.library.id, QStringLiteral("s~srv-lib"));
    EXPECT_EQ(shown.title, QStringLiteral("Song"));
    EXPECT_EQ(shown.sortTitle, QStringLiteral("Song, The"));
    // The spaces around "bo" survive, because a source's names are passed on untouched when
    // nothing is kept.
    EXPECT_EQ(namesOf(shown.albumArtists), (QStringList{QStringLiteral("Ann=s~r1"), QStringLiteral("  bo =s~r2")}));
    EXPECT_EQ(shown.comment, QStringLiteral("Nice"));
}

TEST_F(KeptOverItems, titlesSortTitlesAndClearedFields) {
    // A title of spaces counts as no title, so the source's title and sort title both stay. A
    // comment kept without a value does the opposite and removes the source's comment.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::title, QStringLiteral("   "));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::comment, std::nullopt);
    ks::Track shown = combined.trackOf(track(), QStringLiteral("s"));
    EXPECT_EQ(shown.title, QStringLiteral("Song"));
    EXPECT_EQ(shown.sortTitle, QStringLiteral("Song, The"));
    EXPECT_EQ(shown.comment, std::nullopt);

    // The spaces are trimmed off before the value is shown.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::title, QStringLiteral(" Tune "));
    shown = combined.trackOf(track(), QStringLiteral("s"));
    EXPECT_EQ(shown.title, QStringLiteral("Tune"));
    EXPECT_EQ(shown.sortTitle, QStringLiteral("Tune")); // the title changed: its sort form follows

    // A blank sort title does not bring back the source's "Song, The", which belongs to the old
    // title; the kept title still supplies the sort form.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::sortTitle, QStringLiteral("  "));
    EXPECT_EQ(combined.trackOf(track(), QStringLiteral("s")).sortTitle, QStringLiteral("Tune"));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::sortTitle, QStringLiteral(" Tune, A "));
    EXPECT_EQ(combined.trackOf(track(), QStringLiteral("s")).sortTitle, QStringLiteral("Tune, A"));
}

TEST_F(KeptOverItems, aKeptAlbumArtistOfOneNameTakesTheMatchingArtistId) {
    struct Case {
        QString kept;
        std::optional<QString> artistId;
    };
    // "BO" matches the source's "  bo " once spaces and case are ignored, so it takes r2. "Zed"
    // matches nobody, and the track must then have no artist id rather than keep r1, which belongs
    // to Ann.
    const Case cases[] = {{QStringLiteral("BO"), QStringLiteral("s~r2")}, {QStringLiteral("Zed"), std::nullopt}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.kept.toStdString());
        keep(ItemKind::track, QStringLiteral("t1"), MetadataField::albumArtist, QStringList{each.kept});
        const ks::Track shown = combined.trackOf(track(), QStringLiteral("s"));
        // The single kept name goes into the plain line, and the source's references are emptied
        // so they cannot contradict it.
        EXPECT_TRUE(shown.albumArtists.isEmpty());
        EXPECT_EQ(shown.albumArtist, each.kept);
        EXPECT_EQ(shown.artistId, each.artistId);
    }
}

TEST_F(KeptOverItems, keptArtistsOnATrackWithoutReferences) {
    // The source track has no list of artist references, just the line "Ann" with the id r1.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::artist, QStringList{QStringLiteral("ann"), QStringLiteral("Gus")});
    ks::Track source = track();
    ks::Track shown = combined.trackOf(source, QStringLiteral("s"));
    // The old artist line named the album artist too: its id goes to the matching name.
    EXPECT_EQ(namesOf(shown.artists), (QStringList{QStringLiteral("ann=s~r1"), QStringLiteral("Gus=-")}));
    // Several kept names are joined with a semicolon and a space, in the spelling they were kept
    // in.
    EXPECT_EQ(shown.artistName, QStringLiteral("ann; Gus"));

    // Now the artist line and the album artist line disagree, so r1 is not given to "ann", even
    // though the album artist references still pair Ann with r1.
    source.albumArtist = QStringLiteral("Various");
    shown = combined.trackOf(source, QStringLiteral("s"));
    EXPECT_EQ(namesOf(shown.artists), (QStringList{QStringLiteral("ann=-"), QStringLiteral("Gus=-")}));
}

TEST_F(KeptOverItems, keptPeopleReplaceTheirCredits) {
    // An empty list is a kept value too: it removes Ed, the one composer, and leaves the other
    // roles in their order.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::composer, QStringList{});
    EXPECT_EQ(creditsOf(combined.trackOf(track(), QStringLiteral("s")).contributors),
              (QStringList{QStringLiteral("performer:Cy=s~r3"), QStringLiteral("conductor:Di=-"), QStringLiteral("conductor:Fa=-")}));

    // The fourth argument takes kept fields back. Composer is no longer kept as empty, so the
    // source's Ed counts again when names are matched below.
    store->update(server->sourceId(), ItemKind::track, {QStringLiteral("t1")}, {MetadataField::composer}, {}, {});
    // Narrators are shown as composer credits. The text is split at the semicolon, and "ed" takes
    // the spelling and id of the source's Ed, which appears once.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::narrator, QStringLiteral("Hal; ed"));
    // Di is replaced, while "fa" finds the source's Fa and takes its spelling. Fa has no id there,
    // so none is shown.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::conductor, QStringList{QStringLiteral("Ida"), QStringLiteral("fa")});
    EXPECT_EQ(creditsOf(combined.trackOf(track(), QStringLiteral("s")).contributors),
              (QStringList{QStringLiteral("composer:Hal=-"), QStringLiteral("composer:Ed=s~r5"),
                           QStringLiteral("performer:Cy=s~r3"), QStringLiteral("conductor:Ida=-"),
                           QStringLiteral("conductor:Fa=-")}));

    // The source has no lyricist whose place could be taken, so the new credit goes to the end.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::lyricist, QStringList{QStringLiteral("Jo")});
    EXPECT_EQ(creditsOf(combined.trackOf(track(), QStringLiteral("s")).contributors).last(), QStringLiteral("lyricist:Jo=-"));
}

TEST_F(KeptOverItems, theAlbumsKeptValuesReachItsTracks) {
    // These values are kept on b1, the album of the track. The album's title arrives as the
    // track's album title, not as its own title.
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::originalYear, ks::MetadataValue(qint64(1965)));
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::title, QStringLiteral(" Best Of "));
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::albumArtist, QStringList{QStringLiteral("Kim")});
    ks::Track shown = combined.trackOf(track(), QStringLiteral("s"));
    EXPECT_EQ(shown.originalYear, 1965);
    EXPECT_EQ(shown.albumTitle, QStringLiteral("Best Of"));
    EXPECT_EQ(shown.albumArtist, QStringLiteral("Kim"));

    // The track's own kept values go first.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::originalYear, QStringLiteral("1999"));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::album, QStringLiteral("Own"));
    // The empty list on the track still shuts out the Kim kept on the album; the result falls back
    // to the source, not to the album.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::albumArtist, QStringList{});
    shown = combined.trackOf(track(), QStringLiteral("s"));
    // The year was kept as text and is read as a number.
    EXPECT_EQ(shown.originalYear, 1999);
    EXPECT_EQ(shown.albumTitle, QStringLiteral("Own"));
    EXPECT_EQ(shown.albumArtist, QStringLiteral("Ann")); // kept empty on the track: the source's line stays
}

TEST_F(KeptOverItems, keptFieldsOfTheTableReplaceTheSourcesEvenWithNone) {
    // Each line tries another conversion: " 7 " is trimmed and read as 7, "Rock; Pop" becomes two
    // genres, the whole number 2 becomes 2.0, and 128.9 is cut to 128 rather than rounded to 129.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::trackNumber, QStringLiteral(" 7 "));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::year, QStringLiteral("sometime"));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::genres, QStringLiteral("Rock; Pop"));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::seriesPart, ks::MetadataValue(qint64(2)));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::grouping, QStringLiteral("  "));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::bpm, ks::MetadataValue(128.9));
    ks::Track source = track();
    // The source has a year and a grouping, so the empty results below show that a kept value
    // which cannot be read, or is blank, still replaces them. This differs from a blank title,
    // which leaves the source's in place.
    source.year = 2001;
    source.grouping = QStringLiteral("G");
    const ks::Track shown = combined.trackOf(source, QStringLiteral("s"));
    EXPECT_EQ(shown.index, 7);
    EXPECT_EQ(shown.year, std::nullopt);
    EXPECT_EQ(shown.genres, (QStringList{QStringLiteral("Rock"), QStringLiteral("Pop")}));
    EXPECT_EQ(shown.seriesPart, 2.0);
    EXPECT_EQ(shown.grouping, std::nullopt);
    EXPECT_EQ(shown.bpm, 128);
}

TEST_F(KeptOverItems, albumsShowTheirKeptValues) {
    ks::Album album = kstest::albumIn(QStringLiteral("b1"), QStringLiteral("Record"), server->libraryList[0]);
    album.artistName = QStringLiteral("Ann");
    album.artistId = QStringLiteral("r1");
    album.label = QStringLiteral("Old label");
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::compilation, ks::MetadataValue(true));
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::genres, QStringList{QStringLiteral("Jazz")});
    // A blank label clears "Old label" instead of being ignored.
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::label, QStringLiteral(" "));
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::albumArtist, QStringList{QStringLiteral("ann"), QStringLiteral("Bo")});
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::title, QStringLiteral("Record (Deluxe)"));
    const ks::Album shown = combined.albumOf(album, QStringLiteral("s"));
    EXPECT_EQ(shown.id, QStringLiteral("s~b1"));
    EXPECT_TRUE(shown.compilation);
    EXPECT_EQ(shown.genres, QStringList{QStringLiteral("Jazz")});
    EXPECT_EQ(shown.label, std::nullopt);
    EXPECT_EQ(shown.title, QStringLiteral("Record (Deluxe)"));
    // The album had no sort title set by the test; the kept title supplies one, as it does for
    // tracks.
    EXPECT_EQ(shown.sortTitle, QStringLiteral("Record (Deluxe)"));
    // "ann" matches the source's artist line apart from case and takes r1, while Bo is unknown
    // there and gets no id. The album's own artist id stays r1 through that match.
    EXPECT_EQ(namesOf(shown.artists), (QStringList{QStringLiteral("ann=s~r1"), QStringLiteral("Bo=-")}));
    EXPECT_EQ(shown.artistName, QStringLiteral("ann; Bo"));
    EXPECT_EQ(shown.artistId, QStringLiteral("s~r1"));
}

TEST_F(KeptOverItems, renamedMadeUpArtistsShowTheirNewName) {
    // The id names the library and the artist in lower case. It is not an id the source gave:
    // Carol below has none, and is found by name within srv-lib.
    keep(ItemKind::artist, QStringLiteral("@split:srv-lib:carol"), MetadataField::title, QStringLiteral(" Bob "));
    ks::Track source = track();
    source.artistName = QStringLiteral("Alice & Carol feat. X");
    source.artists = {{QStringLiteral("Alice"), QStringLiteral("r9")}, {QStringLiteral("Carol"), std::nullopt}};
    // Caroline begins with the same letters and must stay, while the lower case "carol" is
    // renamed.
    source.albumArtist = QStringLiteral("Caroline, carol");
    source.albumArtists = {};
    const ks::Track shown = combined.trackOf(source, QStringLiteral("s"));
    // Alice keeps her id and the renamed artist still has none, since a rename changes the shown
    // name and not the reference.
    EXPECT_EQ(namesOf(shown.artists), (QStringList{QStringLiteral("Alice=s~r9"), QStringLiteral("Bob=-")}));
    // The line keeps its own joining words; the name alone is exchanged.
    EXPECT_EQ(shown.artistName, QStringLiteral("Alice & Bob feat. X"));
    EXPECT_EQ(shown.albumArtist, QStringLiteral("Caroline, Bob"));
}

// Calls the line replacement directly, without a store or a backend, so the rules for where a name
// begins and ends can be tried one by one.
TEST(KeptLineShown, replacesOnlyWholeNames) {
    nlohmann::ordered_map<QString, QString> renames;
    renames[QStringLiteral("Carol")] = QStringLiteral("Bob");
    // A name counts as whole at the ends of the line or next to a joiner such as "&", "feat.",
    // "and", "x", "with", ";" or "/". "Carol." stays because the full stop is neither. Case is
    // ignored, each occurrence is replaced, and the double spaces around a name are preserved.
    const std::pair<const char*, const char*> cases[] = {
        {"Carol", "Bob"},
        {"Alice & Carol feat. X", "Alice & Bob feat. X"},
        {"Caroline", "Caroline"},
        {"Alice and carol", "Alice and Bob"},
        {"Alice x Carol x Dan", "Alice x Bob x Dan"},
        {"AliceCarol", "AliceCarol"},
        {"Carol with Dan; Carol", "Bob with Dan; Bob"},
        {"Carol.", "Carol."},
        {"Alice /  Carol  / Dan", "Alice /  Bob  / Dan"},
    };
    for (const auto& [line, shown] : cases)
        EXPECT_EQ(KeptRewrite::lineShown(QString::fromUtf8(line), renames), QString::fromUtf8(shown)) << line;
}

TEST_F(KeptOverItems, openedFilesNeverGetKeptValues) {
    kstest::FakeBackend opened(QStringLiteral("opened"), QStringLiteral("Opened"));
    // The opened source is given to the constructor rather than to setSources, and its items are
    // handed out under the key "o".
    CombinedBackend withOpened(&opened);
    withOpened.setKeptTags(store.get());
    withOpened.setItemRewrite(std::make_unique<KeptRewrite>(store.get()));
    withOpened.setSources(nullptr, {{QStringLiteral("s"), server.get()}});
    // The same raw id t1 gets a kept title under both sources, so the checks would notice either
    // the opened file's own value or the server's leaking in.
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::title, QStringLiteral("Kept"));
    store->update(QStringLiteral("opened"), ItemKind::track, {QStringLiteral("t1")}, {},
                  [] {
                      ks::MetadataValues values;
                      values[MetadataField::title] = QStringLiteral("Never");
                      return values;
                  }(),
                  {});

    EXPECT_EQ(withOpened.trackOf(track(), QStringLiteral("o")).title, QStringLiteral("Song"));
    ks::Track handedOut = withOpened.trackOf(track(), QStringLiteral("o"));
    // Laying values over a track that has already been handed out must respect the same exception,
    // not just the first pass.
    EXPECT_EQ(withOpened.keptOver(handedOut).title, QStringLiteral("Song"));

    // A server track handed out before its value was kept shows it when read again.
    store->update(server->sourceId(), ItemKind::track, {QStringLiteral("t1")}, {MetadataField::title}, {}, {});
    handedOut = withOpened.trackOf(track(), QStringLiteral("s"));
    EXPECT_EQ(handedOut.title, QStringLiteral("Song"));
    keep(ItemKind::track, QStringLiteral("t1"), MetadataField::title, QStringLiteral("Later"));
    // The track passed in already has tagged ids. They must come back as they were, "s~t1" and not
    // "s~s~t1", while the store is still found by the raw id.
    const ks::Track again = withOpened.keptOver(handedOut);
    EXPECT_EQ(again.title, QStringLiteral("Later"));
    EXPECT_EQ(again.id, QStringLiteral("s~t1"));
    EXPECT_EQ(again.albumId, QStringLiteral("s~b1"));
}

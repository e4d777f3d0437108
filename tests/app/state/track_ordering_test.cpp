/*
 * Checks how track lists are ordered and how the columns and format tiers behind that order
 * behave. Small builders make tracks that differ in the fields under test, and a table gives the
 * expected id order; a seeded generator then covers the column enumeration in both directions with
 * many ties. The whole-list sort and the sliced, asynchronous one must agree on the same input,
 * and ties must keep the order of the incoming list. Separate tests cover the cycle of header
 * clicks and the column widths.
 */
#include "app/state/format_tier.h"
#include "app/state/track_ordering.h"

#include "tests/support/ids_of.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using app::FormatTier;
using app::TrackColumn;
using app::TrackSort;
using kstest::runTask;

namespace {

// A track named by its id, with whatever the case sets.
ks::Track track(const char* id, const std::function<void(ks::Track&)>& fill = {}) {
    ks::Track t;
    t.id = QString::fromLatin1(id);
    // The title defaults to the id, so tracks that set nothing else still differ by title. fill
    // runs last so that it can override this, and is tested first because calling an empty
    // std::function throws.
    t.title = t.id;
    if (fill) fill(t);
    return t;
}

void composedBy(ks::Track& t, const char* name) {
    ks::Credit credit;
    credit.role = ks::CreditRole::composer;
    credit.name = QString::fromUtf8(name);
    t.contributors.append(credit);
}

// Every field the columns read, drawn from small pools so that ties are common.
QList<ks::Track> generatedTracks(int count, unsigned seed) {
    static const QStringList words{QStringLiteral("Night"), QStringLiteral("blue"), QStringLiteral("River"),
                                   QStringLiteral("ÉTÉ"),   QStringLiteral("song"), QStringLiteral("Ab")};
    static const QStringList codecs{QStringLiteral("mp3"), QStringLiteral("FLAC"), QStringLiteral("opus"), QString()};
    // mt19937 yields the same numbers for the same seed on any platform, and plain % keeps that
    // true where the standard distributions do not promise it. The size given to pick must be
    // above 0; pick(3) gives 0, 1 or 2.
    std::mt19937 random(seed);
    const auto pick = [&](qsizetype size) { return qsizetype(random() % std::uint32_t(size)); };
    QList<ks::Track> tracks;
    for (int i = 0; i < count; ++i) {
        ks::Track t;
        // The id is the position in the generated list; the check on ties later reads it back with
        // toInt().
        t.id = QString::number(i);
        t.title = words[pick(words.size())];
        t.sortTitle = random() % 4 ? t.title : QString();
        t.artistName = words[pick(words.size())];
        t.albumTitle = words[pick(words.size())];
        if (random() % 3) t.index = qint64(random() % 4);
        if (random() % 3) t.discNumber = qint64(random() % 3);
        if (random() % 2) t.year = 1990 + qint64(random() % 3);
        if (random() % 2) t.bpm = 120 + qint64(random() % 2);
        if (random() % 2) t.moods = {words[pick(words.size())]};
        if (random() % 2) t.grouping = words[pick(words.size())];
        if (const QString codec = codecs[pick(codecs.size())]; !codec.isNull()) t.codec = codec;
        if (random() % 2) t.bitDepth = random() % 2 ? 16 : 24;
        if (random() % 2) t.sampleRate = random() % 2 ? 44100 : 96000;
        if (random() % 2) t.bitrate = random() % 2 ? 320 : 128;
        t.library.name = words[pick(2)];
        if (random() % 2) t.rating = double(random() % 3);
        t.duration = ks::Duration(qint64(random() % 3) * 1000);
        if (random() % 3 == 0) composedBy(t, random() % 2 ? "Bach" : "bach, Anna");
        tracks.append(t);
    }
    return tracks;
}

} // namespace

// A bit depth of 24 gives hiRes even with no codec, and so does a sample rate above 48000, even
// for mp3, which is lossy at 48000 and hiRes at 48001. When neither applies the codec decides,
// without regard to case, and an absent one counts as lossy.
TEST(FormatTier, bitDepthThenSampleRateThenCodec) {
    struct Case {
        const char* name;
        std::optional<qint64> bitDepth;
        std::optional<QString> codec;
        std::optional<qint64> sampleRate;
        FormatTier tier;
    };
    const Case cases[] = {
        {"FLAC 16/44.1", 16, QStringLiteral("flac"), 44100, FormatTier::lossless},
        {"FLAC 24/44.1", 24, QStringLiteral("flac"), 44100, FormatTier::hiRes},
        {"FLAC 16/96", 16, QStringLiteral("flac"), 96000, FormatTier::hiRes},
        {"upper-case codec", 16, QStringLiteral("FLAC"), 44100, FormatTier::lossless},
        {"MP3 at 48000 Hz", std::nullopt, QStringLiteral("mp3"), 48000, FormatTier::lossy},
        {"MP3 at 48001 Hz", std::nullopt, QStringLiteral("mp3"), 48001, FormatTier::hiRes},
        {"a bit depth alone", 24, std::nullopt, std::nullopt, FormatTier::hiRes},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, FormatTier::lossy},
        {"WavPack", std::nullopt, QStringLiteral("wv"), std::nullopt, FormatTier::lossless},
        {"DSD", std::nullopt, QStringLiteral("DSF"), std::nullopt, FormatTier::lossless},
    };
    for (const Case& c : cases) EXPECT_EQ(app::formatTierOf(c.bitDepth, c.codec, c.sampleRate), c.tier) << c.name;
}

TEST(TrackSorting, eachColumnOrdersByItsKeysAndTiesKeepTheirPlaceBothWays) {
    struct Case {
        const char* name;
        QList<ks::Track> tracks;
        TrackSort sort;
        QStringList expected;
    };
    const auto titled = [](const char* id, const char* title) {
        return track(id, [title](ks::Track& t) { t.title = QString::fromUtf8(title); });
    };
    // These tracks share one album, so disc and number decide. Track 2b has no disc and number 2;
    // counted as disc 1 it ties with track 2 and stays behind it, as in the list.
    const auto onDisc = [](const char* id, std::optional<qint64> disc, qint64 number) {
        return track(id, [=](ks::Track& t) {
            t.albumTitle = QStringLiteral("One");
            t.discNumber = disc;
            t.index = number;
        });
    };
    // A null composer adds no credit. Tracks without one go last ascending and first descending,
    // as if they had the largest key, and arvo precedes Bach because case is ignored.
    const auto composed = [](const char* id, const char* composer) {
        return track(id, [composer](ks::Track& t) {
            if (composer) composedBy(t, composer);
        });
    };
    // The track with no codec sorts ahead of the lossy ones in spite of 24 bits and 192000 Hz, and
    // empty text counts as no codec too. The lossy pair goes by bit rate, 128 then 320. Among the
    // lossless ones 16 bits precede 24, and the sample rate puts flac16 at 44100 before flac16-hi
    // at 48000, although flac16 has the higher bit rate.
    const auto format = [](const char* id, std::optional<QString> codec, std::optional<qint64> bitrate,
                           std::optional<qint64> bitDepth, std::optional<qint64> sampleRate) {
        return track(id, [=](ks::Track& t) {
            t.codec = codec;
            t.bitrate = bitrate;
            t.bitDepth = bitDepth;
            t.sampleRate = sampleRate;
        });
    };
    // Same, same and SAME are one key once case is ignored. Descending is not the ascending result
    // reversed: that would give b, d, c, a and flip the ties, where b, a, c, d is expected.
    const QList<ks::Track> equalTitles{titled("a", "Same"), titled("b", "Zed"), titled("c", "same"), titled("d", "SAME")};
    // In the code-unit row é comes last because its code, U+00E9, lies above that of z, U+007A; a
    // language-aware order would put it near e. The z and Z tracks tie and keep list order. An
    // absent year counts as 0 and leads ascending, and an absent rating ends up last when
    // descending.
    const Case cases[] = {
        {"equal titles ascending", equalTitles, TrackSort::by(TrackColumn::title), {"a", "c", "d", "b"}},
        {"equal titles descending", equalTitles, TrackSort::by(TrackColumn::title, false), {"b", "a", "c", "d"}},
        {"the sort title before the title",
         {track("x", [](ks::Track& t) { t.title = QStringLiteral("The Band"); t.sortTitle = QStringLiteral("Band"); }),
          titled("y", "Apple")},
         TrackSort::by(TrackColumn::title), {"y", "x"}},
        {"code units, not a collation", {titled("e", "é"), titled("f", "z"), titled("g", "Z"), titled("h", "a")},
         TrackSort::by(TrackColumn::title), {"h", "f", "g", "e"}},
        {"a missing disc is disc 1",
         {onDisc("1", 1, 1), onDisc("2", 1, 2), onDisc("3", 1, 3), onDisc("2b", std::nullopt, 2), onDisc("d2", 2, 1)},
         TrackSort::by(TrackColumn::album), {"1", "2", "2b", "3", "d2"}},
        {"composers ascending, none last",
         {composed("none", nullptr), composed("b", "Bach"), composed("a", "arvo")},
         TrackSort::by(TrackColumn::composer), {"a", "b", "none"}},
        {"composers descending, none first",
         {composed("b", "Bach"), composed("none", nullptr), composed("a", "arvo")},
         TrackSort::by(TrackColumn::composer, false), {"none", "b", "a"}},
        {"artist, then album, then number",
         {track("2", [](ks::Track& t) { t.artistName = QStringLiteral("b"); t.albumTitle = QStringLiteral("x"); t.index = 2; }),
          track("1", [](ks::Track& t) { t.artistName = QStringLiteral("B"); t.albumTitle = QStringLiteral("x"); t.index = 1; }),
          track("0", [](ks::Track& t) { t.artistName = QStringLiteral("b"); t.albumTitle = QStringLiteral("W"); t.index = 9; })},
         TrackSort::by(TrackColumn::artist), {"0", "1", "2"}},
        {"no codec before lossy, lossy by bit rate, lossless by bit depth",
         {format("flac24", QStringLiteral("flac"), 900, 24, 44100), format("mp3-320", QStringLiteral("mp3"), 320, std::nullopt, 44100),
          format("flac16", QStringLiteral("FLAC"), 1400, 16, 44100), format("none", std::nullopt, 999, 24, 192000),
          format("mp3-128", QStringLiteral("mp3"), 128, std::nullopt, 48000), format("empty", QString(), 1, 0, 0),
          format("flac16-hi", QStringLiteral("flac"), 700, 16, 48000)},
         TrackSort::by(TrackColumn::format), {"empty", "none", "mp3-128", "mp3-320", "flac16", "flac16-hi", "flac24"}},
        {"equal quality falls to the codec text",
         {format("opus", QStringLiteral("Opus"), 320, std::nullopt, 48000), format("aac", QStringLiteral("aac"), 320, std::nullopt, 48000)},
         TrackSort::by(TrackColumn::format), {"aac", "opus"}},
        {"year with absent years as 0",
         {track("y2", [](ks::Track& t) { t.year = 2001; }), track("none"), track("y1", [](ks::Track& t) { t.year = 1999; })},
         TrackSort::by(TrackColumn::year), {"none", "y1", "y2"}},
        {"rating descending",
         {track("r4", [](ks::Track& t) { t.rating = 4; }), track("r9", [](ks::Track& t) { t.rating = 9.5; }), track("none")},
         TrackSort::by(TrackColumn::rating, false), {"r9", "r4", "none"}},
        {"moods joined",
         {track("b", [](ks::Track& t) { t.moods = {QStringLiteral("Calm"), QStringLiteral("b")}; }),
          track("a", [](ks::Track& t) { t.moods = {QStringLiteral("calm")}; })},
         TrackSort::by(TrackColumn::mood), {"a", "b"}},
        {"grouping, absent as empty",
         {track("g", [](ks::Track& t) { t.grouping = QStringLiteral("G"); }), track("none")},
         TrackSort::by(TrackColumn::grouping), {"none", "g"}},
        {"library name",
         {track("b", [](ks::Track& t) { t.library.name = QStringLiteral("Vinyl"); }),
          track("a", [](ks::Track& t) { t.library.name = QStringLiteral("music"); })},
         TrackSort::by(TrackColumn::library), {"a", "b"}},
        {"duration",
         {track("long", [](ks::Track& t) { t.duration = std::chrono::seconds(300); }),
          track("short", [](ks::Track& t) { t.duration = std::chrono::seconds(3); })},
         TrackSort::by(TrackColumn::duration), {"short", "long"}},
        {"unsorted keeps the list", {titled("b", "B"), titled("a", "A")}, TrackSort::unsorted(), {"b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kstest::idsOf(app::sortTracks(c.tracks, c.sort)), c.expected);
        EXPECT_EQ(kstest::idsOf(runTask(app::sortTracksInSlices(c.tracks, c.sort))), c.expected);
    }
}

TEST(TrackSorting, entriesHoldingTracksSortByTheirTrackAndGivenComposerKeys) {
    struct Entry {
        int slot;
        ks::Track track;
    };
    // Titles default to the ids x, y and z, so the descending title sort at the end gives slots 2,
    // 1, 0. By composer x leads with Zappa, and y and z, having none, follow in list order.
    const QList<Entry> entries{{0, track("x", [](ks::Track& t) { composedBy(t, "Zappa"); })}, {1, track("y")}, {2, track("z")}};
    // The return type is spelled out because a deduced one would return the track by value, making
    // a copy on each call.
    const auto trackOf = [](const Entry& entry) -> const ks::Track& { return entry.track; };
    const auto slotsOf = [](const QList<Entry>& list) {
        QList<int> result;
        for (const Entry& entry : list) result.append(entry.slot);
        return result;
    };
    EXPECT_EQ(slotsOf(app::sortTracksBy(entries, trackOf, TrackSort::by(TrackColumn::composer))), (QList<int>{0, 1, 2}));
    // Given keys stand in for the tracks' own composers.
    const app::ComposerKeys keys{QStringLiteral("b"), std::nullopt, QStringLiteral("a")};
    // Keys match entries by position: b for slot 0, none for slot 1, a for slot 2. That sorts to
    // 2, 0, 1, with the missing key last.
    EXPECT_EQ(slotsOf(app::sortTracksBy(entries, trackOf, TrackSort::by(TrackColumn::composer), keys)), (QList<int>{2, 0, 1}));
    // They serve the composer column only.
    EXPECT_EQ(slotsOf(app::sortTracksBy(entries, trackOf, TrackSort::by(TrackColumn::title, false), keys)),
              (QList<int>{2, 1, 0}));
}

TEST(TrackSorting, slicedSortingAgreesWithTheWholeSortAndHandsBackAListAlreadyInOrder) {
    const QList<ks::Track> tracks = generatedTracks(3000, 7);
    for (TrackColumn column : app::allOf<TrackColumn>()) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(app::toString(column).toStdString() + (ascending ? " up" : " down"));
            const TrackSort sort = TrackSort::by(column, ascending);
            const QList<ks::Track> whole = app::sortTracks(tracks, sort);
            // The comparison is a total order that the result obeys.
            app::TrackOrder order(sort);
            // TrackOrder compares by position, so the sorted tracks are added in sequence and i
            // names the i-th of them. compare() already includes the direction, so neighbours must
            // give at most 0 ascending and descending alike.
            for (const ks::Track& t : whole) order.add(t);
            for (qint32 i = 0; i + 1 < whole.size(); ++i) {
                ASSERT_LE(order.compare(i, i + 1), 0) << i;
                // On a tie the ids reveal the original order: neighbours must still have rising
                // positions in the input, whichever direction is sorted.
                if (order.compare(i, i + 1) == 0) {
                    ASSERT_LT(whole[i].id.toInt(), whole[i + 1].id.toInt()) << i;
                }
            }
            const QList<ks::Track> sliced = runTask(app::sortTracksInSlices(tracks, sort));
            EXPECT_EQ(kstest::idsOf(sliced), kstest::idsOf(whole));
            // QList shares its buffer between copies, so the addresses tell a fresh list from a
            // handed-back one. The generated list is in none of the tested orders, so sorting must
            // yield a buffer of its own; sorting that result again finds nothing to move and
            // returns the list it was given.
            EXPECT_NE(sliced.constData(), tracks.constData());

            const QList<ks::Track> again = runTask(app::sortTracksInSlices(sliced, sort));
            EXPECT_EQ(again.constData(), sliced.constData()); // the same list, not a copy
        }
    }
    const QList<ks::Track> unsorted = runTask(app::sortTracksInSlices(tracks, TrackSort::unsorted()));
    EXPECT_EQ(unsorted.constData(), tracks.constData());
}

TEST(TrackSortClicks, theTitleCycleWithoutAnArtistColumnAndTheOrdinaryCycle) {
    TrackSort sort = TrackSort::unsorted();
    const QList<TrackSort> walk{TrackSort::by(TrackColumn::title), TrackSort::by(TrackColumn::title, false),
                                TrackSort::by(TrackColumn::artist), TrackSort::by(TrackColumn::artist, false),
                                TrackSort::unsorted(), TrackSort::by(TrackColumn::title)};
    for (const TrackSort& expected : walk) {
        // The header clicked is title throughout; false says there is no artist column, so the
        // title header also has to reach the artist sorts. The step depends on the current sort:
        // title descending leads to artist ascending, and artist descending to unsorted.
        sort = sort.next(TrackColumn::title, false);
        EXPECT_EQ(sort, expected);
    }
    // From a sort outside the cycle, the title header starts it again.
    EXPECT_EQ(TrackSort::by(TrackColumn::year, false).next(TrackColumn::title, false), TrackSort::by(TrackColumn::title));

    // With an artist column, every header goes up, down and back to the list's own order.
    sort = TrackSort::unsorted();
    const QList<TrackSort> ordinary{TrackSort::by(TrackColumn::title), TrackSort::by(TrackColumn::title, false),
                                    TrackSort::unsorted()};
    for (const TrackSort& expected : ordinary) {
        sort = sort.next(TrackColumn::title, true);
        EXPECT_EQ(sort, expected);
    }
    // Another header starts ascending, whatever direction the old column had. The longer cycle
    // belongs to the title header: year goes from up to down in the ordinary way even without an
    // artist column.
    EXPECT_EQ(TrackSort::by(TrackColumn::title, false).next(TrackColumn::year, true), TrackSort::by(TrackColumn::year));
    EXPECT_EQ(TrackSort::by(TrackColumn::year).next(TrackColumn::year, false), TrackSort::by(TrackColumn::year, false));
}

TEST(TrackColumns, fixedColumnsHaveWidthsAndTheOthersShareByFlex) {
    EXPECT_EQ(app::trackColumnSpace(TrackColumn::title).flex, 22);
    EXPECT_EQ(app::trackColumnSpace(TrackColumn::title).width, std::nullopt);
    EXPECT_EQ(app::trackColumnSpace(TrackColumn::format).width, 140);
    EXPECT_EQ(app::trackColumnSpace(TrackColumn::duration).width, 56);
    // Walks the enumeration, so a column listed there without a label fails.
    for (TrackColumn column : app::allOf<TrackColumn>()) EXPECT_FALSE(app::trackColumnLabel(column).isEmpty());
}

/*
 * Checks the editing rules behind an item info form: which fields an item offers, how typed text
 * becomes a value, when that value counts as a change, and what a save sends. The tests follow the
 * data in that order: an EditTarget is built from a track, album or artist, EditValues parses text
 * against it, collect gathers the differences, and editOf narrows them to what a source accepts.
 * One fixture track feeds most of the cases, so its blank credit, repeated genre and joined name
 * lines matter to many expectations. Each test builds its own copy and shares no state with the
 * others.
 */
#include "app/ui/info/edit_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using app::EditTarget;
using app::EditValues;
using ks::ItemKind;
using ks::MetadataField;
using ks::MetadataValue;
using Value = std::optional<MetadataValue>;

// These helpers return the optional type rather than the bare value, so a table can hold them
// beside Value(), which means no value at all. The argument type selects what is stored: whole(3)
// is built from an integer and decimal(3) from a double, so a year expects the first and a series
// part the second.
Value text(const char* t) { return MetadataValue(QString::fromUtf8(t)); }
Value whole(qint64 n) { return MetadataValue(n); }
Value decimal(double n) { return MetadataValue(n); }
Value list(QStringList items) { return MetadataValue(items); }

// Returns the keys in the container's iteration order, so comparing the result checks the order of
// the fields as well as their presence.
QList<MetadataField> keysOf(const ks::MetadataValues& values) {
    QList<MetadataField> keys;
    for (const auto& [field, value] : values) keys.append(field);
    return keys;
}

// Each odd value here is relied on somewhere: the blank artist must be skipped, the doubled genre
// tells multiset comparison from set comparison, and the composer line holds two names in one
// string. Album artist references, track number, bpm and comment are left unset to exercise the
// fallback and no-value paths. Changing a value means rechecking the tests that call this.
ks::Track rockTrack() {
    ks::Track track;
    track.id = QStringLiteral("f:t1");
    track.title = QStringLiteral("Song");
    track.sortTitle = QStringLiteral("Song");
    track.artistName = QStringLiteral("Ann; Bo");
    track.artists = {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("  "), std::nullopt},
                     {QStringLiteral("Bo"), std::nullopt}};
    track.albumTitle = QStringLiteral("Night");
    track.albumArtist = QStringLiteral("Ann");
    track.albumId = QStringLiteral("f:a1");
    track.genres = {QStringLiteral("Rock"), QStringLiteral("Rock")};
    track.year = 1999;
    track.seriesPart = 2.5;
    track.library = {QStringLiteral("f:lib"), QStringLiteral("Music")};
    track.contributors = {{ks::CreditRole::composer, QStringLiteral("Cy; Di")},
                          {ks::CreditRole::lyricist, QStringLiteral("Ed")}};
    return track;
}

TEST(EditTargetTest, eachKindOffersItsFieldsInOrderWithValuesFromTheItem) {
    const EditTarget track = EditTarget::ofTrack(rockTrack());
    const QList<MetadataField> trackFields{
        MetadataField::title,        MetadataField::sortTitle,  MetadataField::artist,     MetadataField::album,
        MetadataField::albumArtist,  MetadataField::year,       MetadataField::trackNumber, MetadataField::discNumber,
        MetadataField::composer,     MetadataField::genres,     MetadataField::narrator,   MetadataField::series,
        MetadataField::seriesPart,   MetadataField::conductor,  MetadataField::lyricist,   MetadataField::grouping,
        MetadataField::discSubtitle, MetadataField::originalYear, MetadataField::moods,    MetadataField::comment,
        MetadataField::bpm};
    // Fields without a value still appear as keys, as bpm does below, so the form can offer them
    // for filling in.
    EXPECT_EQ(keysOf(track.values), trackFields);
    EXPECT_EQ(track.value(MetadataField::artist), list({"Ann", "Bo"})); // the blank credit left out
    EXPECT_EQ(track.value(MetadataField::albumArtist), list({"Ann"}));  // the line when no references
    // The single composer credit "Cy; Di" is split into two names here, while the narrator field
    // takes the same line whole, as plain text.
    EXPECT_EQ(track.value(MetadataField::composer), list({"Cy", "Di"}));
    EXPECT_EQ(track.value(MetadataField::narrator), text("Cy; Di"));
    EXPECT_EQ(track.value(MetadataField::bpm), Value());
    EXPECT_EQ(track.albumArtist, QStringLiteral("Ann"));
    EXPECT_EQ(track.file, std::nullopt);

    ks::Album album;
    album.id = QStringLiteral("f:a1");
    album.title = QStringLiteral("Night");
    album.artistName = QStringLiteral("Ann");
    album.compilation = true;
    const EditTarget albumTarget = EditTarget::ofAlbum(album);
    // Only the count is checked, so adding or removing an album field means updating this number.
    EXPECT_EQ(albumTarget.values.size(), 13u);
    EXPECT_EQ(albumTarget.value(MetadataField::albumArtist), list({"Ann"}));
    EXPECT_EQ(albumTarget.value(MetadataField::compilation), Value(MetadataValue(true)));

    ks::Artist artist;
    artist.id = QStringLiteral("f:r1");
    artist.name = QStringLiteral("Ann");
    artist.sortName = QStringLiteral("Ann, The");
    const EditTarget artistTarget = EditTarget::ofArtist(artist);
    EXPECT_EQ(keysOf(artistTarget.values),
              (QList<MetadataField>{MetadataField::title, MetadataField::sortTitle, MetadataField::summary}));
    EXPECT_EQ(artistTarget.artistName, QStringLiteral("Ann"));
    EXPECT_TRUE(artistTarget.genres.isEmpty());
}

// Blank input depends on the kind of field: a number gives no value, a list gives an empty list,
// and a text gives an empty text. An unusable number also gives no value, so this result alone
// can't tell a cleared field from a mistyped one.
TEST(EditValuesTest, textsParseToTheFieldsValues) {
    struct Case {
        MetadataField field;
        const char* typed;
        Value value;
    };
    // Both ends of the year range are covered: 0 and 9999 parse, 10000 and -5 don't. A series part
    // takes a decimal comma, so "2,5" is 2.5. Lists are split at semicolons, trimmed and stripped
    // of blanks, but only artists lose repeats: "Ann; ann ;Bo" keeps the first spelling and gives
    // Ann, Bo, whereas genres keep both Rocks.
    const std::vector<Case> cases{
        {MetadataField::seriesPart, "2,5", decimal(2.5)},
        {MetadataField::seriesPart, " 3 ", decimal(3)},
        {MetadataField::seriesPart, "-1", Value()},
        {MetadataField::seriesPart, "two", Value()},
        {MetadataField::seriesPart, "", Value()},
        {MetadataField::year, "1999", whole(1999)},
        {MetadataField::year, "0", whole(0)},
        {MetadataField::year, "9999", whole(9999)},
        {MetadataField::year, "10000", Value()},
        {MetadataField::year, "-5", Value()},
        {MetadataField::year, "19a9", Value()},
        {MetadataField::bpm, "", Value()},
        {MetadataField::genres, "Rock; ;Pop ; Rock", list({"Rock", "Pop", "Rock"})},
        {MetadataField::genres, "  ", list({})},
        {MetadataField::artist, "Ann; ann ;Bo", list({"Ann", "Bo"})},
        {MetadataField::title, "  Song  ", text("Song")},
        {MetadataField::comment, "", text("")},
    };
    // The typed text is printed in quotes so that a failing blank or padded case can be
    // recognised.
    for (const Case& c : cases)
        EXPECT_EQ(EditValues::fromText(c.field, QString::fromUtf8(c.typed)), c.value)
            << ks::toString(c.field).toStdString() << " '" << c.typed << "'";

    // Output uses a decimal point and drops a needless fraction, so 3.0 is shown as "3". List
    // items are joined with "; ", which fromText splits again.
    EXPECT_EQ(EditValues::toText(list({"Rock", "Pop"})), QStringLiteral("Rock; Pop"));
    EXPECT_EQ(EditValues::toText(decimal(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(EditValues::toText(decimal(3)), QStringLiteral("3"));
    EXPECT_EQ(EditValues::toText(Value()), QString());
}

// A missing value equals an empty list or empty text, so leaving an unset field blank is no edit.
// Unordered lists compare by how often each item occurs: Rock, Rock against Rock, Pop differs
// although Rock is in both.
TEST(EditValuesTest, listsCompareInOrderOnlyForArtistsAndAsMultisetsOtherwise) {
    struct Case {
        Value before;
        Value parsed;
        bool ordered;
        bool differs;
    };
    const std::vector<Case> cases{
        {list({"Ann", "Bo"}), list({"Bo", "Ann"}), true, true},
        {list({"Rock", "Pop"}), list({"Pop", "Rock"}), false, false},
        // A repeated genre turned into another one is a change.
        {list({"Rock", "Rock"}), list({"Rock", "Pop"}), false, true},
        {list({"Rock"}), list({"Rock", "Pop"}), false, true},
        {Value(), list({}), false, false},
        {list({}), list({}), true, false},
        {Value(), list({"Rock"}), false, true},
        {Value(), text(""), false, false},
        {text("Song"), text("Song"), false, false},
        {whole(1999), whole(2000), false, true},
        {whole(1999), Value(), false, true},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(EditValues::differs(cases[i].before, cases[i].parsed, cases[i].ordered), cases[i].differs)
            << "case " << i;
}

// The typed text is parsed before it is compared, so differences in spacing, leading zeros or
// decimal sign don't count: "01999" parses to 1999, the year the track already has. Artists
// compare in order, so swapping Ann and Bo is a change. Clearing the year is one too, since 1999
// becomes no value.
TEST(EditValuesTest, aTextIsAChangeOnlyWhenItsValueDiffersFromTheTargets) {
    const EditTarget target = EditTarget::ofTrack(rockTrack());
    struct Case {
        MetadataField field;
        const char* typed;
        bool changed;
    };
    const std::vector<Case> cases{
        {MetadataField::artist, "Ann; Bo", false},
        {MetadataField::artist, "Bo; Ann", true},
        {MetadataField::genres, "Rock; Rock", false},
        {MetadataField::genres, "Rock;Rock", false},
        {MetadataField::genres, "Rock; Pop", true},
        {MetadataField::year, "1999", false},
        {MetadataField::year, "01999", false},
        {MetadataField::year, "", true},
        {MetadataField::seriesPart, "2,5", false},
        {MetadataField::title, " Song ", false},
        {MetadataField::comment, "", false},
        {MetadataField::comment, "Live", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditValues::changedIn(c.field, QString::fromUtf8(c.typed), target), c.changed)
            << ks::toString(c.field).toStdString() << " '" << c.typed << "'";
}

TEST(EditValuesTest, aKindAndABookDecideTheFieldsShownAndTheirLabels) {
    const ks::MetadataFieldSet all{
        MetadataField::title,  MetadataField::sortTitle,   MetadataField::artist,      MetadataField::album,
        MetadataField::albumArtist, MetadataField::compilation, MetadataField::composer, MetadataField::narrator,
        MetadataField::series, MetadataField::seriesPart, MetadataField::moods,        MetadataField::trackNumber};
    // The same set of supported fields yields two lists. A plain album drops narrator, series and
    // series part; a book drops album artist, composer and moods. Compilation is in neither,
    // because hasCompilation answers for it separately.
    EXPECT_EQ(EditValues::editable(all, ItemKind::album, false),
              (QList<MetadataField>{MetadataField::title, MetadataField::sortTitle, MetadataField::artist,
                                    MetadataField::album, MetadataField::albumArtist, MetadataField::trackNumber,
                                    MetadataField::composer, MetadataField::moods}));
    EXPECT_EQ(EditValues::editable(all, ItemKind::album, true),
              (QList<MetadataField>{MetadataField::title, MetadataField::sortTitle, MetadataField::artist,
                                    MetadataField::album, MetadataField::trackNumber, MetadataField::narrator,
                                    MetadataField::series, MetadataField::seriesPart}));
    // Supported by the source isn't enough: the item kind filters too, and a single track doesn't
    // offer album artist.
    EXPECT_FALSE(EditValues::editable(all, ItemKind::track, false).contains(MetadataField::albumArtist));
    EXPECT_TRUE(EditValues::hasCompilation(all, ItemKind::album, false));
    EXPECT_FALSE(EditValues::hasCompilation(all, ItemKind::album, true));
    EXPECT_FALSE(EditValues::hasCompilation(all, ItemKind::track, false));

    EXPECT_EQ(EditValues::label(MetadataField::artist, ItemKind::track, true), QStringLiteral("Author"));
    EXPECT_EQ(EditValues::label(MetadataField::trackNumber, ItemKind::track, true), QStringLiteral("Part"));
    EXPECT_EQ(EditValues::label(MetadataField::trackNumber, ItemKind::track, false), QStringLiteral("Track"));
    EXPECT_EQ(EditValues::label(MetadataField::title, ItemKind::artist, false), QStringLiteral("Name"));
    EXPECT_EQ(EditValues::emptyHint(MetadataField::sortTitle, ItemKind::artist, false), QStringLiteral("Same as name"));
    EXPECT_EQ(EditValues::emptyHint(MetadataField::albumArtist, ItemKind::album, true), QStringLiteral("Unknown author"));

    EditTarget book = EditTarget::ofTrack(rockTrack());
    // A target counts as a book when its library id is among the given book libraries, here
    // "f:lib". With no targets the answer is false, whatever libraries are passed.
    EXPECT_FALSE(EditValues::editsBook({book}, {}));
    EXPECT_TRUE(EditValues::editsBook({book}, {QStringLiteral("f:lib")}));
    EXPECT_FALSE(EditValues::editsBook({}, {QStringLiteral("f:lib")}));
}

// A hash has no dependable order, so the field list decides which bad number is reported first. An
// empty number is accepted as cleared, while non-blank text that doesn't parse is an error.
TEST(EditValuesTest, aSaveCollectsTheChangedFieldsAndStopsAtTheFirstNumberThatIsNone) {
    const EditTarget target = EditTarget::ofTrack(rockTrack());
    const QList<MetadataField> fields{MetadataField::title, MetadataField::year, MetadataField::trackNumber,
                                      MetadataField::genres};
    QHash<MetadataField, QString> texts{{MetadataField::title, QStringLiteral("New")},
                                        {MetadataField::year, QStringLiteral("1999")},
                                        {MetadataField::trackNumber, QStringLiteral("")},
                                        {MetadataField::genres, QStringLiteral("Pop;Rock")}};
    const EditValues::Collected saved = EditValues::collect(fields, texts, target, false);
    EXPECT_EQ(saved.error, std::nullopt);
    // Year still matches the target and track number was empty before, so neither is collected.
    // Genres keep the typed order in the result even though order is ignored when comparing.
    EXPECT_EQ(keysOf(saved.changes), (QList<MetadataField>{MetadataField::title, MetadataField::genres}));
    EXPECT_EQ(saved.changes.at(MetadataField::genres), list({"Pop", "Rock"}));

    texts[MetadataField::year] = QStringLiteral("19x9");
    texts[MetadataField::trackNumber] = QStringLiteral("x");
    const EditValues::Collected bad = EditValues::collect(fields, texts, target, false);
    EXPECT_EQ(bad.error, QStringLiteral("Year must be a number"));
    // The error discards the whole result, including the valid new title, so a save is never
    // partly collected.
    EXPECT_TRUE(bad.changes.empty());

    // With the year valid again, collection gets as far as the track number. The last argument
    // marks a book, which is why the message says Part instead of Track.
    texts[MetadataField::year] = QStringLiteral("1999");
    EXPECT_EQ(EditValues::collect(fields, texts, target, true).error, QStringLiteral("Part must be a number"));
}

TEST(EditValuesTest, anEditCarriesOnlyTheFieldsTheSourceTakesAndTheGenresBefore) {
    const EditTarget target = EditTarget::ofTrack(rockTrack());
    ks::MetadataValues changes;
    changes[MetadataField::title] = text("New");
    changes[MetadataField::moods] = list({"Calm"});
    // Moods were changed but aren't accepted, so they are dropped. Genres are accepted but
    // unchanged, so they aren't added to the fields.
    const auto edit = EditValues::editOf(target, changes, {MetadataField::title, MetadataField::genres});
    // This must be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->kind, ItemKind::track);
    EXPECT_EQ(edit->ids, QStringList{QStringLiteral("f:t1")});
    EXPECT_EQ(edit->libraryId, QStringLiteral("f:lib"));
    EXPECT_EQ(keysOf(edit->fields), QList<MetadataField>{MetadataField::title});
    // The previous genres travel with the edit even when genres aren't being changed, and the
    // repeated Rock is reduced to one.
    EXPECT_EQ(edit->oldGenres, QStringList{QStringLiteral("Rock")});
    // When no changed field is accepted, the result is no edit at all rather than one with empty
    // fields.
    EXPECT_EQ(EditValues::editOf(target, changes, {MetadataField::genres}), std::nullopt);
}

} // namespace

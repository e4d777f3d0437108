/*
 * Sends edits of tracks, albums and artists through updateMetadata and follows them to the tags of
 * the files and to the database rows. The tests open the source, add their files, turn row ids
 * into keys and then edit; the keys start with t for a track, b for an album and r for an artist.
 * Tags are read back from the files themselves, so a change that reached just the database is
 * noticed. The index generation, compared before and after, tells whether an edit rebuilt the
 * index.
 */
#include "tests/app/backends/local/local_writes_fixture.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace {

using kstest::AudioFormat;
using kstest::runTask;
using kstest::soundOf;
using ks::MetadataField;

std::vector<std::string> tagValues(const nlohmann::json& tags, const std::string& key) {
    const nlohmann::json& all = tags["tags"];
    if (!all.contains(key)) return {};
    return all[key].get<std::vector<std::string>>();
}

std::string firstEditedTag(const nlohmann::json& tags, const std::string& key) {
    const auto values = tagValues(tags, key);
    return values.empty() ? std::string() : values.front();
}

ks::MetadataEdit localEditOf(ks::ItemKind kind, QStringList ids, ks::MetadataValues fields) {
    ks::MetadataEdit edit;
    edit.kind = kind;
    edit.ids = std::move(ids);
    edit.fields = std::move(fields);
    return edit;
}

QString trackKey(qint64 id) { return QStringLiteral("t") + QString::number(id); }

class LocalMetadataEditsTest : public kstest::LocalWritesTest {};

TEST_F(LocalMetadataEditsTest, theArtistLineOfTheFileIsKeptOnlyWhereItStillNamesTheNewArtists) {
    struct Case {
        const char* name;
        AudioFormat format;
        QString fileLine;
        // The key of the artist line differs by format, so each case names its own; the expected
        // text applies to the file and to the artist column alike.
        std::string lineKey;
        std::string written;
    };
    // Each case sets the artists to these two. The lines Ann & Bo and Ann feat. Bo still name
    // both, so their wording stays. Cy names neither, so the line is made anew by joining the list
    // with a semicolon and a space: Ann; Bo.
    const QStringList names{QStringLiteral("Ann"), QStringLiteral("Bo")};
    const std::vector<Case> cases{
        // Both formats keep the names in a list of their own: a line that names both stays.
        {"mp3 line naming both", AudioFormat::Mp3, QStringLiteral("Ann & Bo"), "TPE1", "Ann & Bo"},
        {"mp3 line of another", AudioFormat::Mp3, QStringLiteral("Cy"), "TPE1", "Ann; Bo"},
        {"m4a line naming both", AudioFormat::M4aAac, QStringLiteral("Ann & Bo"), "\u00a9ART", "Ann & Bo"},
        {"m4a line of another", AudioFormat::M4aAac, QStringLiteral("Cy"), "\u00a9ART", "Ann; Bo"},
        {"m4a line splitting", AudioFormat::M4aAac, QStringLiteral("Ann feat. Bo"), "\u00a9ART", "Ann feat. Bo"},
    };
    open();
    std::vector<std::pair<QString, kstest::FixtureSound>> files;
    for (std::size_t i = 0; i < cases.size(); ++i)
        files.push_back({QStringLiteral("A/%1%2").arg(i).arg(kstest::extensionOf(cases[i].format)),
                         soundOf(cases[i].format, {{"title", {"T"}}, {"artist", {cases[i].fileLine}}})});
    const QStringList paths = addMusic(files);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const qint64 id = trackIdOf(paths[int(i)]);
        runTask(source->updateMetadata(localEditOf(ks::ItemKind::track, {trackKey(id)}, {{MetadataField::artist, names}})));
        const nlohmann::json tags = kstest::readTagsIndependently(paths[int(i)]);
        EXPECT_EQ(firstEditedTag(tags, cases[i].lineKey), cases[i].written) << cases[i].name;
        EXPECT_EQ(textAt(QStringLiteral("SELECT artist FROM tracks WHERE id = ?"), id)->toStdString(), cases[i].written)
            << cases[i].name;
        // The list beside the line must hold both names whether the line was kept or rewritten.
        if (cases[i].format == AudioFormat::M4aAac)
            EXPECT_EQ(tags["tags"]["----:com.apple.iTunes:ARTISTS"], nlohmann::json({"Ann", "Bo"})) << cases[i].name;
    }
}

TEST_F(LocalMetadataEditsTest, aStoredLineMadeUpFromTheListIsReusedOnlyWhenTheFileCarriesIt) {
    open();
    const QStringList paths = addMusic({{"A/1.mp3", soundOf(AudioFormat::Mp3, {{"artist", {"Cy"}}})},
                                        {"A/2.mp3", soundOf(AudioFormat::Mp3, {{"artist", {"Ann, Bo"}}})}});
    const QStringList names{QStringLiteral("Ann"), QStringLiteral("Bo")};
    // Both rows get the same line and the same list, its names separated by the character 0x1F,
    // while the files differ: the first says Cy, the second Ann, Bo. A different outcome can then
    // come only from what the files carry.
    for (const QString& path : paths)
        source->db().db().run(QStringLiteral("UPDATE tracks SET artist = 'Ann, Bo', artists = ? WHERE path = ?"),
                              names.join(QChar(0x1F)), path);
    runTask(source->updateMetadata(localEditOf(ks::ItemKind::track, {trackKey(trackIdOf(paths[0])), trackKey(trackIdOf(paths[1]))},
                                          {{MetadataField::artist, names}})));
    // The stored line names both artists, but this file does not carry it, so the line is built
    // from the list. The second file carries it and keeps its comma.
    EXPECT_EQ(firstEditedTag(kstest::readTagsIndependently(paths[0]), "TPE1"), "Ann; Bo");
    EXPECT_EQ(firstEditedTag(kstest::readTagsIndependently(paths[1]), "TPE1"), "Ann, Bo");
}

TEST_F(LocalMetadataEditsTest, anAlbumEditReachesEveryTrackFileAndTheAlbumRow) {
    open();
    const QStringList paths =
        addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"album", {"Old"}}, {"albumartist", {"Ann"}}, {"tracknumber", {"1"}}})},
                  {"A/2.flac", soundOf(AudioFormat::Flac, {{"album", {"Old"}}, {"albumartist", {"Ann"}}, {"tracknumber", {"2"}}})},
                  {"A/3.mp3", soundOf(AudioFormat::Mp3, {{"album", {"Old"}}, {"albumartist", {"Ann"}}, {"tracknumber", {"3"}}})}});
    // Read before the edit, since the rebuild may put the tracks on another album row. The first
    // track stands for all three, which share title and album artist.
    const auto album = textAt(QStringLiteral("SELECT album_id FROM tracks WHERE id = ?"), trackIdOf(paths[0]));
    ASSERT_TRUE(album);
    runTask(source->updateMetadata(localEditOf(ks::ItemKind::album, {QStringLiteral("b") + *album},
                                          {{MetadataField::title, QString(QStringLiteral("New Album"))},
                                           {MetadataField::year, qint64(1999)},
                                           {MetadataField::summary, QString(QStringLiteral("About it"))}})));
    const std::vector<nlohmann::json> tags = kstest::readTagsIndependently(paths);
    EXPECT_EQ(firstEditedTag(tags[0], "ALBUM"), "New Album");
    EXPECT_EQ(firstEditedTag(tags[1], "ALBUM"), "New Album");
    EXPECT_EQ(firstEditedTag(tags[0], "DATE"), "1999");
    EXPECT_EQ(firstEditedTag(tags[2], "TALB"), "New Album");
    EXPECT_EQ(firstEditedTag(tags[2], "TDRC"), "1999");
    // The album row the tracks form after the rebuild carries the title and the summary.
    const qint64 albums = countOf(QStringLiteral("SELECT COUNT(*) FROM albums WHERE title = 'New Album' AND year = 1999 "
                                                 "AND summary = 'About it'"));
    // Exactly one row: none would mean that a value was lost on the way, and more would mean that
    // the tracks were split over several albums.
    EXPECT_EQ(albums, 1);
}

TEST_F(LocalMetadataEditsTest, anArtistRenameTakesTheOldNamesPlaceInTheAlbumArtistListOfEveryFile) {
    open();
    // The first track's artist is old in lower case, so the rename has to match the name
    // regardless of case. The second track has another artist and shares just the album artists.
    const QStringList paths = addMusic(
        {{"A/1.flac", soundOf(AudioFormat::Flac, {{"artist", {"old"}}, {"album", {"Duo"}}, {"albumartist", {"Old", "Other"}}})},
         {"A/2.flac",
          soundOf(AudioFormat::Flac, {{"artist", {"Someone"}}, {"album", {"Duo"}}, {"albumartist", {"Old", "Other"}}})}});
    auto artist = source->db().db().prepare(QStringLiteral("SELECT id FROM artists WHERE name = 'Old'"));
    ASSERT_TRUE(artist.step());
    const QString artistId = QStringLiteral("r") + QString::number(artist.int64(0));
    // Lets go of the statement once the id is copied out, so that no half-read query stays open
    // while the edit writes to the database.
    artist = {};
    runTask(source->updateMetadata(
        localEditOf(ks::ItemKind::artist, {artistId}, {{MetadataField::title, QString(QStringLiteral("New"))}})));
    const std::vector<nlohmann::json> tags = kstest::readTagsIndependently(paths);
    for (const nlohmann::json& file : tags) {
        // New stands first, where Old stood, and Other stays second. The joined text and the list
        // are separate tags, and both have to change.
        EXPECT_EQ(firstEditedTag(file, "ALBUMARTIST"), "New; Other");
        EXPECT_EQ(tagValues(file, "ALBUMARTISTS"), (std::vector<std::string>{"New", "Other"}));
    }
    EXPECT_EQ(firstEditedTag(tags[0], "ARTIST"), "New");
    EXPECT_EQ(firstEditedTag(tags[1], "ARTIST"), "Someone");
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM artists WHERE name = 'New'")), 1);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM artists WHERE name = 'Old'")), 0);
}

TEST_F(LocalMetadataEditsTest, onlyEditsOfWhatTheIndexIsMadeOfRebuildIt) {
    struct Case {
        const char* name;
        ks::MetadataValues fields;
        bool rebuilds;
    };
    // Title, track number and comment are not part of what the index is built from, so the
    // generation must stand still for them; year and label are, so it must change.
    const std::vector<Case> cases{
        {"title", {{MetadataField::title, QString(QStringLiteral("X"))}}, false},
        {"numbers and comment",
         {{MetadataField::trackNumber, qint64(4)}, {MetadataField::comment, QString(QStringLiteral("c"))}},
         false},
        {"year", {{MetadataField::year, qint64(2001)}}, true},
        {"label", {{MetadataField::label, QString(QStringLiteral("L"))}}, true},
    };
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"T"}}})}}).front();
    for (const Case& c : cases) {
        // Read anew for each case, because an earlier one may have changed the generation; the
        // comparison then covers this edit alone.
        const qint64 before = source->indexGeneration();
        runTask(source->updateMetadata(localEditOf(ks::ItemKind::track, {trackKey(trackIdOf(path))}, c.fields)));
        EXPECT_EQ(source->indexGeneration() != before, c.rebuilds) << c.name;
    }
}

TEST_F(LocalMetadataEditsTest, aFailedEditKeepsTheEarlierTracksChangesAndStillRebuildsTheIndex) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"album", {"Al"}}, {"date", {"1990"}}})},
                                        {"A/2.flac", soundOf(AudioFormat::Flac, {{"album", {"Al"}}, {"date", {"1990"}}})}});
    // Only the second file is read-only: its move is refused, and it is not merely held.
    QFile::setPermissions(paths[1], QFileDevice::ReadOwner);
    busy.hold(paths[1]);
    const qint64 before = source->indexGeneration();
    // The ids are in path order: the track that can be written comes before the one that fails, so
    // there is a finished change to keep when the call throws.
    EXPECT_THROW(runTask(source->updateMetadata(localEditOf(ks::ItemKind::track,
                                                       {trackKey(trackIdOf(paths[0])), trackKey(trackIdOf(paths[1]))},
                                                       {{MetadataField::year, qint64(2005)}}))),
                 ks::ReplaceFailure);
    EXPECT_EQ(firstEditedTag(kstest::readTagsIndependently(paths[0]), "DATE"), "2005");
    EXPECT_EQ(firstEditedTag(kstest::readTagsIndependently(paths[1]), "DATE"), "1990");
    // The album of the changed track shows the new year: the index was rebuilt after the failure.
    EXPECT_NE(source->indexGeneration(), before);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM albums WHERE year = 2005")), 1);
}

TEST_F(LocalMetadataEditsTest, aNarratorIsWrittenAsComposerAndAWholeSeriesPartWithoutAFraction) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"composer", {"Old Composer"}}})}}).front();
    const qint64 id = trackIdOf(path);
    // The narrator goes into the composer tag and replaces what was there, so Old Composer must
    // vanish from the file and from the credits.
    runTask(source->updateMetadata(localEditOf(ks::ItemKind::track, {trackKey(id)},
                                          {{MetadataField::narrator, QString(QStringLiteral("Nara Teller"))},
                                           {MetadataField::series, QString(QStringLiteral("Saga"))},
                                           {MetadataField::seriesPart, 3.0}})));
    const nlohmann::json tags = kstest::readTagsIndependently(path);
    EXPECT_EQ(tagValues(tags, "COMPOSER"), std::vector<std::string>{"Nara Teller"});
    EXPECT_EQ(firstEditedTag(tags, "SERIES"), "Saga");
    // The file gets the whole number 3.0 as 3, while the column, read as text at the end, gives
    // 3.0.
    EXPECT_EQ(firstEditedTag(tags, "SERIES-PART"), "3");
    auto credits = source->db().db().prepare(QStringLiteral("SELECT name FROM track_credits WHERE track_id = ? AND role = 'composer'"));
    credits.bindAll(id);
    ASSERT_TRUE(credits.step());
    EXPECT_EQ(credits.text(0), QStringLiteral("Nara Teller"));
    // A second row would mean that the old composer's credit was left beside the new one.
    EXPECT_FALSE(credits.step());
    EXPECT_EQ(textAt(QStringLiteral("SELECT series_part FROM tracks WHERE id = ?"), id), QStringLiteral("3.0"));
}

TEST_F(LocalMetadataEditsTest, aValueOfTheWrongKindFailsBeforeAnythingIsWritten) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"T"}}})}}).front();
    const qint64 id = trackIdOf(path);
    // The title is valid and listed first; the year is text where a number is expected. Were each
    // field written as soon as it was checked, New would be in place before the throw. The title
    // still being T in the file and in the row shows that the kinds are checked before the first
    // write.
    EXPECT_THROW(runTask(source->updateMetadata(localEditOf(ks::ItemKind::track, {trackKey(id)},
                                                       {{MetadataField::title, QString(QStringLiteral("New"))},
                                                        {MetadataField::year, QString(QStringLiteral("1999"))}}))),
                 ks::Error);
    EXPECT_EQ(firstEditedTag(kstest::readTagsIndependently(path), "TITLE"), "T");
    EXPECT_EQ(textAt(QStringLiteral("SELECT title FROM tracks WHERE id = ?"), id), QStringLiteral("T"));
}

} // namespace

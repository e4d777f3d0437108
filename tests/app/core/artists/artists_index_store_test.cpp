/*
 * Checks the file form of an artists index and the store that saves, loads and deletes one such
 * file per source. A file is a run of JSON lines: a header, a line for each album and artist, and
 * an end line with their counts, without which nothing loads. Sample indexes are made in memory,
 * encoded, compared with a plain JSON dump and decoded again; other tests damage those bytes and
 * expect no index at all. The store's tasks run over a temporary folder, where helpers read and
 * write the file directly to see what the store did or to set a trap for it.
 */
#include "app/core/artists/artists_index_store.h"

#include "ks_core/models/json_fields.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using app::ArtistsIndexPtr;
using app::ArtistsIndexStore;
using kstest::lib;

// Written into each header and compared on reading, so a file only loads under the id it was saved
// for. The test with another source's file replaces this very text.
const QString sourceId = QStringLiteral("plex:abc123");

// Goes through the real builder, so what is saved has the shape of a built index. The parameters
// let a test leave out the header's optional values, tell one save from another by its mark, or
// change a track id so that the content differs too.
ArtistsIndexPtr sampleIndex(std::optional<QString> mark = QStringLiteral("m1"), std::optional<qint64> fileRows = 7,
                            const QString& trackId = QStringLiteral("t1")) {
    // This album has the optional values and the next one has none, so the two lines they give
    // show both forms of an album in the file.
    ks::Album album = kstest::albumIn(QStringLiteral("a1"), QStringLiteral("Blue"), lib(QStringLiteral("L")));
    album.artistName = QStringLiteral("Band");
    album.artists = {ks::ArtistRef{QStringLiteral("Band"), QStringLiteral("b")}};
    album.compilation = true;
    album.year = 2001;
    album.trackCount = 9;
    ks::Album bare = kstest::albumIn(QStringLiteral("a2"), QStringLiteral("Grey"), lib(QStringLiteral("L")));
    ks::Track one = kstest::trackIn(trackId, QStringLiteral("One"), lib(QStringLiteral("L")), QStringLiteral("a1"));
    one.artists = {ks::ArtistRef{QStringLiteral("Ann \u00e9"), QStringLiteral("p")}};
    one.contributors = {ks::Credit{ks::CreditRole::composer, QStringLiteral("Cy"), {}, {}}};
    ks::Track loose = kstest::trackIn(QStringLiteral("t2"), QStringLiteral("Two"), lib(QStringLiteral("L")));
    loose.artistName = QStringLiteral("Ann \u00e9");
    loose.albumArtist = QStringLiteral("Other");
    ks::Track onBare = kstest::trackIn(QStringLiteral("t3"), QStringLiteral("Three"), lib(QStringLiteral("L")), QStringLiteral("a2"));
    onBare.artistName = QStringLiteral("Cy");
    // The albums go in with the constructor and the tracks through `add`; `finish` then gives the
    // index. `mark` is moved because it is not used again.
    app::ArtistsIndexBuilder builder(sourceId, {album, bare}, {}, fileRows, std::move(mark));
    builder.add({one, loose, onBare});
    return builder.finish();
}

// Texts that the JSON dump escapes or passes as they are: quotes, backslashes, control characters,
// DEL, non-ASCII and a character beyond 16 bits.
const QString tricky = QStringLiteral("q\"b\\s/\x01\t\n\r\b\f\x1f\x7f \u00e9 \U0001D11E end");
// A surrogate without its pair is written as UTF-8 conversion writes it, so it cannot come back.
const QString unpaired = tricky + QChar(0xD800);

// Fills the index by hand instead of through the builder, which lets any text stand in any field.
// The default is written `::tricky` because the parameter hides the constant of the same name.
ArtistsIndexPtr trickyIndex(const QString& tricky = ::tricky) {
    app::KeyedList<app::IndexedAlbum> albums;
    // The values are given by position, so they have to follow the order of the fields. -5 and 0
    // are numbers that are present; the album "b" below has its optional values empty.
    albums.set(tricky, app::IndexedAlbum{tricky, tricky, tricky, tricky, tricky,
                                         {ks::ArtistRef{tricky, tricky}, ks::ArtistRef{QStringLiteral("Plain"), {}}},
                                         true, tricky, tricky, -5, tricky, 0});
    albums.set(QStringLiteral("b"), app::IndexedAlbum{QStringLiteral("b"), {}, {}, {}, {}, {}, false,
                                                      QStringLiteral("L"), {}, {}, {}, {}});
    std::vector<app::IndexedArtist> artists;
    app::IndexedArtist first;
    first.library = tricky;
    first.key = tricky;
    first.name = tricky;
    first.id = tricky;
    // The roles are out of alphabetical order on purpose: they are read back as artist, composer,
    // performer.
    first.albums.set(tricky, app::AlbumCredit{{QStringLiteral("performer"), QStringLiteral("artist"), QStringLiteral("composer")},
                                              {tricky, QStringLiteral("t2")}});
    // An empty album id with neither roles nor tracks is still an entry and has to survive writing
    // and reading.
    first.albums.set(QString(), app::AlbumCredit{{}, {}});
    artists.push_back(first);
    // Many albums (found by hash) and role lists that begin alike.
    app::IndexedArtist second;
    second.library = QStringLiteral("L");
    second.key = QStringLiteral("k");
    // Goes round three role lists, four albums each: artist for 0, 3, 6 and 9, artist and composer
    // for 1, 4, 7 and 10, composer alone for 2, 5, 8 and 11. The first two begin with the same
    // role, so a reader that stops comparing early would mix them up.
    for (int i = 0; i < 12; ++i) {
        QStringList roles = {QStringLiteral("artist")};
        if (i % 3 == 1) roles.append(QStringLiteral("composer"));
        if (i % 3 == 2) roles = {QStringLiteral("composer")};
        second.albums.set(QStringLiteral("a%1").arg(i), app::AlbumCredit{roles, {QStringLiteral("t%1").arg(i)}});
    }
    artists.push_back(second);
    // An artist without any album, so the list of albums in its line is empty.
    artists.push_back(app::IndexedArtist{QStringLiteral("L"), QStringLiteral("none"), QString(), {}, {}});
    // A mark that needs escaping and a negative row count put the header through the same trial as
    // the records.
    return std::make_shared<const app::ArtistsIndex>(sourceId, tricky, -1, std::move(artists), std::move(albums));
}

// The file as the compact JSON dump of each line's document gives it.
QByteArray dumpedLines(const app::ArtistsIndex& index) {
    namespace jf = ks::jsonfields;
    // `ordered_json` writes keys in the order they were put in, where plain `nlohmann::json` would
    // sort them. The comparison is by bytes, so the order in this function is part of what is
    // checked.
    nlohmann::ordered_json header = {{"version", ArtistsIndexStore::version}, {"sourceId", jf::utf8(index.sourceId())}};
    // An empty optional gives no key at all rather than a null, as the header saved without a mark
    // and a row count shows.
    jf::putPresent(header, "mark", index.mark());
    jf::putPresent(header, "fileRows", index.fileRows());
    std::string all = header.dump() + '\n';
    for (const auto& [id, album] : index.albums()) all += nlohmann::ordered_json{{"album", album.toJson()}}.dump() + '\n';
    for (const app::IndexedArtist& artist : index.artists())
        all += nlohmann::ordered_json{{"artist", artist.toJson()}}.dump() + '\n';
    // The counts let a reader notice lines that are missing, so they have to agree with the lines
    // above.
    all += nlohmann::ordered_json{{"end", {{"albums", index.albums().size()}, {"artists", index.artists().size()}}}}.dump() + '\n';
    return QByteArray::fromStdString(all);
}

// A file that cannot be opened gives empty bytes, so a missing file fails the caller's comparison
// instead of stopping the test here.
QByteArray fileOf(const ArtistsIndexStore& store) {
    QFile file(store.pathOf(sourceId));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Goes round the store and its tasks to put any bytes under the name `load` will look for. It
// makes the folder itself, since no save may have come first, and replaces what an earlier case
// wrote.
void writeFile(const ArtistsIndexStore& store, const QByteArray& bytes) {
    QDir().mkpath(store.folder());
    QFile file(store.pathOf(sourceId));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(ArtistsIndexStore, FileNamesComeFromTheSourceIdAndItsHashAndStayInTheFolder) {
    // A readable part, a dash, eight hex digits and ".json". The readable part has ":" replaced by
    // "_"; the digits come from the id as it was given.
    EXPECT_EQ(ArtistsIndexStore::fileName(QStringLiteral("plex:abc123")), QStringLiteral("plex_abc123-34a8fffa.json"));
    // With an empty id only the readable part disappears, so the name begins with the dash and is
    // still a proper file name.
    EXPECT_EQ(ArtistsIndexStore::fileName(QString()), QStringLiteral("-811c9dc5.json"));
    kstest::TempAppSupport support;
    const ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    for (const QString& hostile : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("../../etc/passwd"),
                                   QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("/abs"),
                                   QStringLiteral("\u00e9\u0000x")}) {
        const QString name = ArtistsIndexStore::fileName(hostile);
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) << name.toStdString();
        EXPECT_NE(name, QStringLiteral(".."));
        // The parent of the path has to be the store's folder itself, neither above it nor in a
        // subfolder.
        EXPECT_EQ(QFileInfo(store.pathOf(hostile)).absolutePath(), QFileInfo(store.folder()).absoluteFilePath());
    }
    // Ids that differ only in replaced characters still get files of their own.
    EXPECT_NE(ArtistsIndexStore::fileName(QStringLiteral("a:b")), ArtistsIndexStore::fileName(QStringLiteral("a/b")));
}

TEST(ArtistsIndexStore, AnIndexRoundTripsThroughItsFile) {
    kstest::TempAppSupport support;
    ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    const ArtistsIndexPtr saved = sampleIndex();
    kstest::runTask(store.save(saved));

    // The file ends with a line break, so the last element of this split is empty; the end line is
    // therefore checked with `endsWith` further down.
    const QList<QByteArray> lines = fileOf(store).split('\n');
    ASSERT_GE(lines.size(), 2);
    // These literals pin the exact text, key order included. The other tests compare the encoder
    // with other code in the program, so a change made to both at once would show only here.
    EXPECT_EQ(lines.first(), QByteArray(R"({"version":1,"sourceId":"plex:abc123","mark":"m1","fileRows":7})"));
    EXPECT_EQ(lines[1], QByteArray(R"({"album":{"id":"a1","title":"Blue","sortTitle":"Blue","artistName":"Band","artists":[{"name":"Band","id":"b"}],"compilation":true,"library":"L","year":2001,"trackCount":9}})"));
    // Absent values leave no key: no "artists", "compilation", "year" or "trackCount". The artist
    // name is empty too, but its key stays, because an album line has to have it.
    EXPECT_EQ(lines[2], QByteArray(R"({"album":{"id":"a2","title":"Grey","sortTitle":"Grey","artistName":"","library":"L"}})"));
    EXPECT_TRUE(fileOf(store).endsWith(QByteArray(R"({"end":{"albums":2,"artists":2}})") + '\n'));

    const ArtistsIndexPtr loaded = kstest::runTask(store.load(sourceId));
    ASSERT_TRUE(loaded);
    // The mark and the row count are compared on their own below, so that a loss of either is seen
    // whatever `sameContentAs` covers.
    EXPECT_TRUE(saved->sameContentAs(*loaded));
    EXPECT_EQ(loaded->mark(), QStringLiteral("m1"));
    EXPECT_EQ(loaded->fileRows(), 7);
    EXPECT_EQ(ArtistsIndexStore::encode(*loaded), ArtistsIndexStore::encode(*saved));

    // Saving again replaces the whole file. Without a mark and a row count the header ends after
    // the source id.
    kstest::runTask(store.save(sampleIndex(std::nullopt, std::nullopt)));
    EXPECT_TRUE(fileOf(store).startsWith(R"({"version":1,"sourceId":"plex:abc123"})" "\n"));
}

TEST(ArtistsIndexStore, WritesEachLineAsTheJsonDumpOfItsRecordAndReadsItBack) {
    // The text with the lone surrogate is compared in its written form only: what is read back is
    // another text, so the checks in the loop below could not hold for it.
    EXPECT_EQ(ArtistsIndexStore::encode(*trickyIndex(unpaired)), dumpedLines(*trickyIndex(unpaired)));
    for (const ArtistsIndexPtr& index : {sampleIndex(), trickyIndex()}) {
        const QByteArray written = ArtistsIndexStore::encode(*index);
        EXPECT_EQ(written, dumpedLines(*index));
        const ArtistsIndexPtr read = ArtistsIndexStore::decode(written, sourceId);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->sameContentAs(*index));
        EXPECT_EQ(read->mark(), index->mark());
        EXPECT_EQ(read->fileRows(), index->fileRows());
        // Writing the index just read has to give the same bytes, so saving and loading over and
        // over never changes a file.
        EXPECT_EQ(ArtistsIndexStore::encode(*read), written);
        // The roles come back in the order written.
        for (std::size_t i = 0; i < index->artists().size(); ++i) {
            // Walks both album lists in step. This counts on the list keeping the order in which
            // albums were put in, so the same position means the same album.
            auto theirs = read->artists()[i].albums.begin();
            for (const auto& [albumId, credit] : index->artists()[i].albums) {
                // The index in memory keeps its roles as they were given while the read one has
                // them sorted, so the expected list is sorted first: performer, artist, composer
                // becomes artist, composer, performer.
                QStringList sorted = credit.roles;
                std::sort(sorted.begin(), sorted.end());
                EXPECT_EQ(theirs->second.roles, sorted) << albumId.toStdString();
                ++theirs;
            }
        }
    }
}

// Each line is read once as written and once with a space after its first brace, which leaves it
// to the JSON reader: both give the same index, or both none.
TEST(ArtistsIndexStore, ReadsLinesOfTheWrittenFormAsTheJsonReaderDoes) {
    const QByteArray header = R"({"version":1,"sourceId":"plex:abc123"})";
    // TITLE stands without quotes, so a case passes its own and can hand in any raw JSON text.
    // YEAR takes the comma and the key as well; left empty, the line has no year at all.
    const QByteArray album = R"({"album":{"id":"a1","title":TITLE,"sortTitle":"T","artistName":"N","library":"L"YEAR}})";
    const QByteArray artist = R"({"artist":{"library":"L","key":"k","name":"K"ID,"albums":{ALBUMS}}})";
    const auto albumWith = [&](const QByteArray& title, const QByteArray& year = {}) {
        return QByteArray(album).replace("TITLE", title).replace("YEAR", year);
    };
    // The placeholders are upper case and `replace` minds case, so the real keys "albums" and "id"
    // are left alone. With nothing passed in, the line ends in `"albums":{}}}`.
    const auto artistWith = [&](const QByteArray& albums, const QByteArray& id = {}) {
        return QByteArray(artist).replace("ALBUMS", albums).replace("ID", id);
    };
    // "a1" comes first and last with "a2" in between, which shows both the place and the credit
    // that a repeated album ends up with.
    const QByteArray albumTwice =
        artistWith(R"("a1":{"roles":["artist"],"tracks":["t1"]},"a2":{"roles":[],"tracks":[]},"a1":{"roles":["composer"],"tracks":["t9"]})");
    // `loads` holds for both ways of reading a line. The cases for the year mark its limits:
    // 9223372036854775807 is the largest 64-bit signed number and loads, one more does not. 2001.0
    // and 2e3 are refused although their values are whole, while null counts as no year.
    const struct {
        const char* what;
        QByteArray line;
        bool loads;
    } cases[] = {
        {"plain album", albumWith(R"("T")"), true},
        {"escapes", albumWith(R"("q\"b\\s\/\b\f\n\r\t\u0041\u00e9\u20AC\u0000")"), true},
        {"an escaped surrogate pair", albumWith(R"("\ud834\udd1e")"), true},
        {"an escaped lone surrogate", albumWith(R"("\ud834x")"), false},
        {"an unknown escape", albumWith(R"("\x41")"), false},
        {"four bytes of UTF-8", albumWith("\"\xF0\x9D\x84\x9E\""), true},
        {"an overlong form", albumWith("\"\xC0\xAF\""), false},
        {"an encoded surrogate", albumWith("\"\xED\xA0\x80\""), false},
        {"beyond U+10FFFF", albumWith("\"\xF4\x90\x80\x80\""), false},
        {"a cut sequence", albumWith("\"\xE2\x82\""), false},
        {"a raw control character", albumWith("\"a\x01\""), false},
        {"a raw DEL", albumWith("\"a\x7f\""), true},
        {"a year", albumWith(R"("T")", R"(,"year":2001)"), true},
        {"a year of minus zero", albumWith(R"("T")", R"(,"year":-0)"), true},
        {"a year of 18 digits", albumWith(R"("T")", R"(,"year":-123456789012345678)"), true},
        {"a year of 19 digits", albumWith(R"("T")", R"(,"year":9223372036854775807)"), true},
        {"a year past 64 bits", albumWith(R"("T")", R"(,"year":9223372036854775808)"), false},
        {"a real year", albumWith(R"("T")", R"(,"year":2001.0)"), false},
        {"an exponent", albumWith(R"("T")", R"(,"year":2e3)"), false},
        {"a leading zero", albumWith(R"("T")", R"(,"year":02)"), false},
        {"a text year", albumWith(R"("T")", R"(,"year":"2001")"), false},
        {"a null year", albumWith(R"("T")", R"(,"year":null)"), true},
        {"no title", QByteArray(R"({"album":{"id":"a1","sortTitle":"T","artistName":"N","library":"L"}})"), false},
        {"keys in another order",
         QByteArray(R"({"album":{"title":"T","id":"a1","sortTitle":"T","artistName":"N","library":"L"}})"), true},
        {"artists and a compilation",
         QByteArray(R"({"album":{"id":"a1","title":"T","sortTitle":"T","artistName":"N","artists":[{"name":"A"},{"name":"B","id":"b"}],"compilation":true,"library":"L"}})"),
         true},
        {"no artists and no compilation",
         QByteArray(R"({"album":{"id":"a1","title":"T","sortTitle":"T","artistName":"N","artists":[],"compilation":false,"library":"L"}})"),
         true},
        {"spaces at the end", albumWith(R"("T")") + "  ", true},
        {"something after the record", albumWith(R"("T")") + "x", false},
        {"plain artist", artistWith(R"("a1":{"roles":["composer","artist"],"tracks":["t1","t2"]})"), true},
        {"no albums", artistWith({}), true},
        {"an id", artistWith({}, R"(,"id":"i")"), true},
        {"a null id", artistWith({}, R"(,"id":null)"), true},
        {"roles named twice", artistWith(R"("a1":{"roles":["artist","composer","artist"],"tracks":[]})"), true},
        {"an album twice", albumTwice, true},
        {"an escaped album id", artistWith(R"("a\u0031":{"roles":["artist"],"tracks":["t1"]},"a1":{"roles":[],"tracks":[]})"), true},
        {"roles that are no list", artistWith(R"("a1":{"roles":"artist","tracks":[]})"), false},
        {"a track that is a number", artistWith(R"("a1":{"roles":[],"tracks":[1]})"), false},
        {"no tracks", artistWith(R"("a1":{"roles":[]})"), false},
    };
    // The end line has to count the record, or the file would be refused for its counts and the
    // case would prove nothing. An artist line holds `"albums":{`, which does not contain
    // `"album":{`, so the search tells the two apart.
    const auto fileWith = [&](const QByteArray& line) {
        const QByteArray end = line.contains(R"("album":{)") ? R"({"end":{"albums":1,"artists":0}})"
                                                              : R"({"end":{"albums":0,"artists":1}})";
        return header + '\n' + line + '\n' + end + '\n';
    };
    for (const auto& each : cases) {
        const ArtistsIndexPtr asWritten = ArtistsIndexStore::decode(fileWith(each.line), sourceId);
        // Position 1 is just after the opening brace: `{"album"` becomes `{ "album"`. To JSON that
        // is the same document, but no longer the form the store writes.
        const ArtistsIndexPtr byJson = ArtistsIndexStore::decode(fileWith(QByteArray(each.line).insert(1, ' ')), sourceId);
        EXPECT_EQ(bool(asWritten), each.loads) << each.what;
        EXPECT_EQ(bool(byJson), each.loads) << each.what;
        // Where a line is refused there is nothing to compare; the two checks above have already
        // seen whether that was expected.
        if (!asWritten || !byJson) continue;
        EXPECT_EQ(ArtistsIndexStore::encode(*asWritten), ArtistsIndexStore::encode(*byJson)) << each.what;
        // The roles are compared directly because the encoded bytes do not show their order: an
        // index with performer, artist, composer encodes like one with the same roles sorted. A
        // difference between the two readers would slip past the check above.
        for (std::size_t i = 0; i < asWritten->artists().size(); ++i) {
            auto theirs = byJson->artists()[i].albums.begin();
            for (const auto& [albumId, credit] : asWritten->artists()[i].albums) {
                EXPECT_EQ(credit.roles, theirs->second.roles) << each.what;
                ++theirs;
            }
        }
    }
    // An album named twice keeps its first place and takes its later credit.
    const ArtistsIndexPtr twice = ArtistsIndexStore::decode(fileWith(albumTwice), sourceId);
    ASSERT_TRUE(twice);
    const app::IndexedArtist& credited = twice->artists().front();
    // Three entries in the line, two albums in the index: the second "a1" must not be added as an
    // album of its own.
    ASSERT_EQ(credited.albums.size(), 2);
    EXPECT_EQ(credited.albums.begin()->first, QStringLiteral("a1"));
    // The later credit replaces the earlier one whole: "t1" is gone, not joined with "t9".
    EXPECT_EQ(credited.albums.begin()->second.tracks, QStringList{QStringLiteral("t9")});
}

TEST(ArtistsIndexStore, AcceptsBlankLinesCarriageReturnsAndLinesInAnyOrder) {
    const QByteArray good = ArtistsIndexStore::encode(*sampleIndex());
    QList<QByteArray> lines = good.split('\n');
    // Drops the empty element that the final line break leaves; otherwise it, and not the end
    // line, would be the last one taken below.
    lines.removeAll(QByteArray());
    // Artists before albums, blank lines and CRLF endings.
    const QByteArray header = lines.takeFirst();
    const QByteArray end = lines.takeLast();
    // The header and the end line are already taken out and keep their places; only the records
    // between them change order, so artists now come before the albums they name.
    std::reverse(lines.begin(), lines.end());
    const QByteArray shuffled = header + "\r\n\r\n" + lines.join("\r\n") + "\n\n" + end + "\r\n";
    const ArtistsIndexPtr read = ArtistsIndexStore::decode(shuffled, sourceId);
    ASSERT_TRUE(read);
    // Compared as content and not as bytes, since the records were read in the reverse of the
    // order in which they were written.
    EXPECT_TRUE(read->sameContentAs(*sampleIndex()));
}

TEST(ArtistsIndexStore, HostileFilesLoadAsAbsent) {
    const QByteArray good = ArtistsIndexStore::encode(*sampleIndex());
    // Start of the end line. Cutting here leaves whole, well-formed lines, so only the missing end
    // can give the cut away.
    const qsizetype endAt = good.lastIndexOf("{\"end\"");
    QByteArray countsOneMore = good;
    // Only the end line matches, because artist lines have a brace after `"albums":`. The file
    // then claims three albums and holds two.
    countsOneMore.replace("\"albums\":2", "\"albums\":3");
    QByteArray badUtf8 = good;
    badUtf8.replace("Blue", "Bl\xff\xfe");
    QByteArray wrongType = good;
    wrongType.replace("\"year\":2001", "\"year\":\"2001\"");
    QByteArray endNotObject = good;
    endNotObject.replace(R"({"end":{"albums":2,"artists":2}})", R"({"end":[2,2]})");
    // A further line after the end line takes away its standing as the end, even though the line
    // is valid JSON and the counts are right.
    QByteArray endCleared = good + "{\"other\":1}\n";
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"version 2", QByteArray(good).replace("\"version\":1", "\"version\":2")},
        {"another source", QByteArray(good).replace("plex:abc123", "plex:other")},
        {"cut before the end line", good.left(endAt)},
        {"cut inside a line", good.left(good.size() / 2)},
        {"end counts one album more", countsOneMore},
        {"malformed UTF-8", badUtf8},
        {"a value of the wrong type", wrongType},
        {"an end that is no object", endNotObject},
        {"a later line without end", endCleared},
        {"not JSON", QByteArray("\x00\x01garbage\n", 10)},
        {"a line that is no object", QByteArray(R"({"version":1,"sourceId":"plex:abc123"})" "\n[1]\n")},
        {"a header only", QByteArray(R"({"version":1,"sourceId":"plex:abc123"})" "\n")},
    };
    kstest::TempAppSupport support;
    ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    for (const auto& each : cases) {
        // Each case is refused twice, from bytes and through the file. Neither way may throw: a
        // bad file gives an empty pointer, just like a source that was never saved.
        EXPECT_FALSE(ArtistsIndexStore::decode(each.bytes, sourceId)) << each.what;
        writeFile(store, each.bytes);
        EXPECT_FALSE(kstest::runTask(store.load(sourceId))) << each.what;
    }
    EXPECT_FALSE(kstest::runTask(store.load(QStringLiteral("nobody"))));
}

// An index of many lines, for files read in parts.
ArtistsIndexPtr manyLinesIndex() {
    app::KeyedList<app::IndexedAlbum> albums;
    std::vector<app::IndexedArtist> artists;
    // Twelve albums and thirty artists make 44 lines with the header and the end. That is enough
    // for several parts to begin and end in the middle of the records.
    for (int a = 0; a < 12; ++a) {
        const QString id = QStringLiteral("a%1").arg(a);
        albums.set(id, app::IndexedAlbum{id, QStringLiteral("Title %1").arg(a), {}, {}, {}, {}, false, QStringLiteral("L"), {}, a, {}, {}});
    }
    for (int i = 0; i < 30; ++i) {
        app::IndexedArtist artist;
        artist.library = QStringLiteral("L");
        artist.key = QStringLiteral("artist %1").arg(i);
        artist.name = QStringLiteral("Artist %1").arg(i);
        // Artist 10 has ten albums, artist 11 none and artist 29 seven, so the lines differ much
        // in length. The ids wrap at 12: artist 10 gets a10, a11 and then a0 to a7. As there are
        // never more than ten, no id comes twice for one artist.
        for (int a = 0; a < i % 11; ++a)
            artist.albums.set(QStringLiteral("a%1").arg((i + a) % 12),
                              app::AlbumCredit{{QStringLiteral("artist")}, {QStringLiteral("t%1").arg(i), QStringLiteral("u%1").arg(a)}});
        artists.push_back(std::move(artist));
    }
    return std::make_shared<const app::ArtistsIndex>(sourceId, QStringLiteral("m"), std::nullopt, std::move(artists), std::move(albums));
}

TEST(ArtistsIndexStore, ReadsAFileInPiecesAndPartsAsItsBytesDecode) {
    const QByteArray many = ArtistsIndexStore::encode(*manyLinesIndex());
    QList<QByteArray> lines = many.split('\n');
    lines.removeAll(QByteArray());
    // An album named again near the end: it keeps its first place and takes the later value.
    QByteArray again = lines.at(1);
    again.replace("Title 0", "Title again");
    QList<QByteArray> withAgain = lines;
    // Goes in just before the end line, far from the first "a0" line, so that with several parts
    // the two can fall into different ones. The end line still counts 12 albums although there are
    // now 13 album lines, so it counts albums and not lines.
    withAgain.insert(withAgain.size() - 1, again);
    QList<QByteArray> endCleared = lines;
    endCleared.append(R"({"other":1})");
    // Good and broken files alike: `readFile` has to agree with `decode` on which ones are
    // refused, not only on what the good ones hold. The broken line in the middle loses the
    // closing quote after "artist 17".
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"as written", many},
        {"the tricky index", ArtistsIndexStore::encode(*trickyIndex())},
        {"blank lines first and CRLF endings", "\r\n\n" + lines.join("\r\n") + "\r\n"},
        {"no last line break", lines.join('\n')},
        {"an album named again", withAgain.join('\n') + '\n'},
        {"a header only", lines.first() + '\n'},
        {"a later line without end", endCleared.join('\n') + '\n'},
        {"cut inside a line", many.left(many.size() * 2 / 3)},
        {"a line in the middle broken", QByteArray(many).replace(R"("artist 17")", R"("artist 17)")},
        {"empty", QByteArray()},
    };
    kstest::TempAppSupport support;
    ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    for (const auto& each : cases) {
        writeFile(store, each.bytes);
        const ArtistsIndexPtr decoded = ArtistsIndexStore::decode(each.bytes, sourceId);
        for (const int parts : {1, 2, 3, 7}) {
            // Pieces of one byte put a boundary inside each line, between "\r" and "\n" and inside
            // characters of several bytes; a piece of 1 MiB takes these files whole. Seven parts
            // of an empty file or of a lone header leave parts with nothing to read.
            for (const qsizetype pieceSize : {1, 5, 64, 1 << 20}) {
                const ArtistsIndexPtr read = ArtistsIndexStore::readFile(store.pathOf(sourceId), sourceId, parts, pieceSize);
                // An ASSERT, so that the comparison below never uses one index without the other.
                // Both being empty is agreement too.
                ASSERT_EQ(bool(read), bool(decoded)) << each.what << ", " << parts << " parts of pieces of " << pieceSize;
                if (!read) continue;
                EXPECT_EQ(ArtistsIndexStore::encode(*read), ArtistsIndexStore::encode(*decoded))
                    << each.what << ", " << parts << " parts of pieces of " << pieceSize;
            }
        }
    }
    const ArtistsIndexPtr withAlbumAgain = ArtistsIndexStore::decode(withAgain.join('\n'), sourceId);
    ASSERT_TRUE(withAlbumAgain);
    // The first album in the list is still "a0", now with the later title: the place comes from
    // the first line and the value from the last.
    EXPECT_EQ(withAlbumAgain->albums().begin()->second.title, QStringLiteral("Title again"));
}

TEST(ArtistsIndexStore, WritesOfOneSourceLandInOrderAndDeleteWaitsForThem) {
    kstest::TempAppSupport support;
    ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    // Both saves are asked for before either is waited for, so it is up to the store to keep them
    // in order. Were the first to land last, the mark read below would be "first".
    auto first = store.save(sampleIndex(QStringLiteral("first")));
    auto second = store.save(sampleIndex(QStringLiteral("second"), 7, QStringLiteral("t9")));
    kstest::runTask(std::move(first));
    kstest::runTask(std::move(second));
    const ArtistsIndexPtr loaded = kstest::runTask(store.load(sourceId));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mark(), QStringLiteral("second"));

    // Left unfinished on purpose: a delete that did not wait for this save could be followed by
    // its write, and the file would be back.
    auto third = store.save(sampleIndex(QStringLiteral("third")));
    kstest::runTask(store.remove(sourceId));
    EXPECT_FALSE(QFile::exists(store.pathOf(sourceId)));
    // The task is still taken to its end, so a failure in it is seen and nothing is left running
    // when the store goes.
    kstest::runTask(std::move(third));
    // Deleting for a source without a file is no failure.
    kstest::runTask(store.remove(QStringLiteral("never saved")));
}

TEST(ArtistsIndexStore, AFailedWriteKeepsTheEarlierFileAndFailsTheSave) {
    kstest::TempAppSupport support;
    ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    kstest::runTask(store.save(sampleIndex(QStringLiteral("kept"))));
    // A folder in place of the temporary file makes the write fail.
    QDir().mkpath(store.pathOf(sourceId) + QStringLiteral(".tmp"));
    // The file inside keeps the folder from being empty, so it cannot be cleared away by a plain
    // removal of an empty folder or replaced by a rename.
    QFile(store.pathOf(sourceId) + QStringLiteral(".tmp/x")).open(QIODevice::WriteOnly);
    // The failure reaches whoever waits for the save, and the name "lost" must not turn up in the
    // file afterwards.
    EXPECT_THROW(kstest::runTask(store.save(sampleIndex(QStringLiteral("lost")))), std::exception);
    QDir(store.pathOf(sourceId) + QStringLiteral(".tmp")).removeRecursively();
    const ArtistsIndexPtr loaded = kstest::runTask(store.load(sourceId));
    ASSERT_TRUE(loaded);
    // The earlier file is whole because the new bytes go to the temporary name first; the real
    // name is not touched when that step fails.
    EXPECT_EQ(loaded->mark(), QStringLiteral("kept"));
}

TEST(ArtistsIndexStore, TheFirstLoadSweepsLeftoverTemporaryFilesUnlessASaveCameFirst) {
    kstest::TempAppSupport support;
    const QString folder = support.filePath(QStringLiteral("artists-index"));
    QDir().mkpath(folder);
    const QString leftover = QDir(folder).filePath(QStringLiteral("plex_x-1.json.123.4.tmp"));
    const QString other = QDir(folder).filePath(QStringLiteral("keep.json"));
    // Opening for writing creates the empty file, and the temporary `QFile` closes it at the end
    // of the statement.
    QFile(leftover).open(QIODevice::WriteOnly);
    QFile(other).open(QIODevice::WriteOnly);
    {
        ArtistsIndexStore store(folder);
        kstest::runTask(store.load(sourceId));
        // The load finds no index for this source and still sweeps: the leftover bears another
        // source's name, so the whole folder is cleared of such files. The ".json" file beside it
        // has to stay.
        EXPECT_FALSE(QFile::exists(leftover));
        EXPECT_TRUE(QFile::exists(other));
        // Puts the same leftover back to see whether a second load of the same store would sweep
        // again.
        QFile(leftover).open(QIODevice::WriteOnly);
        kstest::runTask(store.load(sourceId));
        EXPECT_TRUE(QFile::exists(leftover)) << "the sweep runs once per store";
    }
    // A new store has not swept yet, so the sweep would be due at its first load. The save before
    // it is what calls that off, since a later sweep could take away a temporary file that a save
    // is still writing.
    ArtistsIndexStore saving(folder);
    kstest::runTask(saving.save(sampleIndex()));
    kstest::runTask(saving.load(sourceId));
    EXPECT_TRUE(QFile::exists(leftover));
}

} // namespace

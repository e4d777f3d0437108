/*
 * Checks the store that keeps one artists index per source in a file: how the file is named, what
 * its lines look like, which contents are refused, and how saves, loads and removals follow each
 * other. Apart from the file name test, the tests take their index from sampleIndex, save or
 * encode it, and look at what comes back. The text is a header line, one JSON object per line for
 * the albums and artists, and an end line with their counts, and text that breaks this form loads
 * as no index at all. The mark tells apart indexes that were saved one after another.
 */
#include "app/core/artists_index_store.h"

#include "tests/app/core/combined_fixture.h"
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

// The colon is replaced in the file name, so id and file name differ: plex_abc123 followed by a
// hash.
const QString sourceId = QStringLiteral("plex:abc123");

// Builds two albums and three tracks. The tracks name Ann é by reference and by plain line, and Cy
// as composer and by plain line, and the encoded end line counts two artists. A test can change
// the mark alone, or the track id to change the content as well.
ArtistsIndexPtr sampleIndex(std::optional<QString> mark = QStringLiteral("m1"), std::optional<qint64> fileRows = 7,
                            const QString& trackId = QStringLiteral("t1")) {
    ks::Album album = kstest::albumIn(QStringLiteral("a1"), QStringLiteral("Blue"), lib(QStringLiteral("L")));
    album.artistName = QStringLiteral("Band");
    album.artists = {ks::ArtistRef{QStringLiteral("Band"), QStringLiteral("b")}};
    album.compilation = true;
    album.year = 2001;
    album.trackCount = 9;
    // Leaves the optional values unset, so that the encoded text also covers an album without
    // them.
    ks::Album bare = kstest::albumIn(QStringLiteral("a2"), QStringLiteral("Grey"), lib(QStringLiteral("L")));
    ks::Track one = kstest::trackIn(trackId, QStringLiteral("One"), lib(QStringLiteral("L")), QStringLiteral("a1"));
    one.artists = {ks::ArtistRef{QStringLiteral("Ann \u00e9"), QStringLiteral("p")}};
    one.contributors = {ks::Credit{ks::CreditRole::composer, QStringLiteral("Cy"), {}, {}}};
    ks::Track loose = kstest::trackIn(QStringLiteral("t2"), QStringLiteral("Two"), lib(QStringLiteral("L")));
    loose.artistName = QStringLiteral("Ann \u00e9");
    loose.albumArtist = QStringLiteral("Other");
    ks::Track onBare = kstest::trackIn(QStringLiteral("t3"), QStringLiteral("Three"), lib(QStringLiteral("L")), QStringLiteral("a2"));
    onBare.artistName = QStringLiteral("Cy");
    app::ArtistsIndexBuilder builder(sourceId, {album, bare}, {}, fileRows, std::move(mark));
    builder.add({one, loose, onBare});
    return builder.finish();
}

// Returns empty bytes if the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray fileOf(const ArtistsIndexStore& store) {
    QFile file(store.pathOf(sourceId));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Puts bytes in the place of an index without going through save, so the folder has to be made
// here. The file is closed when the function returns, before a load reads it. A failed ASSERT
// leaves only this function, not the calling test.
void writeFile(const ArtistsIndexStore& store, const QByteArray& bytes) {
    QDir().mkpath(store.folder());
    QFile file(store.pathOf(sourceId));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The name has a readable part, with the special characters of the id replaced, and a hash of the
// id. The replaced part alone could give two ids the same file, so the hash has to keep them
// apart.
TEST(ArtistsIndexStore, FileNamesComeFromTheSourceIdAndItsHashAndStayInTheFolder) {
    EXPECT_EQ(ArtistsIndexStore::fileName(QStringLiteral("plex:abc123")), QStringLiteral("plex_abc123-34a8fffa.json"));
    // An empty id still gets a usable name: nothing before the dash, then the hash.
    EXPECT_EQ(ArtistsIndexStore::fileName(QString()), QStringLiteral("-811c9dc5.json"));
    kstest::TempAppSupport support;
    const ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    for (const QString& hostile : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("../../etc/passwd"),
                                   QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("/abs"),
                                   QStringLiteral("\u00e9\u0000x")}) {
        const QString name = ArtistsIndexStore::fileName(hostile);
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) << name.toStdString();
        EXPECT_NE(name, QStringLiteral(".."));
        // Comparing the folders as absolute paths also catches a name that leaves the folder
        // without containing a slash, as ".." would.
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

    const QList<QByteArray> lines = fileOf(store).split('\n');
    ASSERT_GE(lines.size(), 2);
    // Compared byte by byte, so a changed key or key order shows up even if decode could still
    // read it.
    EXPECT_EQ(lines.first(), QByteArray(R"({"version":1,"sourceId":"plex:abc123","mark":"m1","fileRows":7})"));
    EXPECT_EQ(lines[1], QByteArray(R"({"album":{"id":"a1","title":"Blue","sortTitle":"Blue","artistName":"Band","artists":[{"name":"Band","id":"b"}],"compilation":true,"library":"L","year":2001,"trackCount":9}})"));
    // An empty artistName is written all the same, while missing artists, year and trackCount and
    // a compilation that is false are left out.
    EXPECT_EQ(lines[2], QByteArray(R"({"album":{"id":"a2","title":"Grey","sortTitle":"Grey","artistName":"","library":"L"}})"));
    EXPECT_TRUE(fileOf(store).endsWith(QByteArray(R"({"end":{"albums":2,"artists":2}})") + '\n'));

    const ArtistsIndexPtr loaded = kstest::runTask(store.load(sourceId));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(saved->sameContentAs(*loaded));
    EXPECT_EQ(loaded->mark(), QStringLiteral("m1"));
    EXPECT_EQ(loaded->fileRows(), 7);
    // Encoding once more has to give the same bytes, which also catches a lost value or a changed
    // order.
    EXPECT_EQ(ArtistsIndexStore::encode(*loaded), ArtistsIndexStore::encode(*saved));

    // A missing mark and row count leave no trace in the header, not even a null: the line ends
    // right after the source id.
    kstest::runTask(store.save(sampleIndex(std::nullopt, std::nullopt)));
    EXPECT_TRUE(fileOf(store).startsWith(R"({"version":1,"sourceId":"plex:abc123"})" "\n"));
}

// Only the header and the end line have fixed places. The album and artist lines between them may
// come in any order.
TEST(ArtistsIndexStore, AcceptsBlankLinesCarriageReturnsAndLinesInAnyOrder) {
    const QByteArray good = ArtistsIndexStore::encode(*sampleIndex());
    QList<QByteArray> lines = good.split('\n');
    // The text ends in a newline, so split leaves an empty last entry. Without this step takeLast
    // would return that entry instead of the end line.
    lines.removeAll(QByteArray());
    // Artists before albums, blank lines and CRLF endings.
    const QByteArray header = lines.takeFirst();
    const QByteArray end = lines.takeLast();
    std::reverse(lines.begin(), lines.end());
    const QByteArray shuffled = header + "\r\n\r\n" + lines.join("\r\n") + "\n\n" + end + "\r\n";
    const ArtistsIndexPtr read = ArtistsIndexStore::decode(shuffled, sourceId);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->sameContentAs(*sampleIndex()));
}

// A damaged file, or one of another source, has to count as no index and must not be read in part.
// The cases made from the good text change one thing each, so that change is the reason for the
// refusal.
TEST(ArtistsIndexStore, HostileFilesLoadAsAbsent) {
    const QByteArray good = ArtistsIndexStore::encode(*sampleIndex());
    const qsizetype endAt = good.lastIndexOf("{\"end\"");
    QByteArray countsOneMore = good;
    // The text still holds two albums, so the end line now disagrees with what was read.
    countsOneMore.replace("\"albums\":2", "\"albums\":3");
    QByteArray badUtf8 = good;
    // The bytes FF and FE never occur in valid UTF-8.
    badUtf8.replace("Blue", "Bl\xff\xfe");
    QByteArray wrongType = good;
    wrongType.replace("\"year\":2001", "\"year\":\"2001\"");
    QByteArray endNotObject = good;
    endNotObject.replace(R"({"end":{"albums":2,"artists":2}})", R"({"end":[2,2]})");
    // The end line is intact and its counts are right, but it is no longer the last line with
    // content.
    QByteArray endCleared = good + "{\"other\":1}\n";
    // The bytes that begin with a zero are given with their length, 10, because a plain C string
    // would end at the first byte.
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
        // Checked on the bytes and again through a real file: load has to answer with no index and
        // must not throw.
        EXPECT_FALSE(ArtistsIndexStore::decode(each.bytes, sourceId)) << each.what;
        writeFile(store, each.bytes);
        EXPECT_FALSE(kstest::runTask(store.load(sourceId))) << each.what;
    }
    EXPECT_FALSE(kstest::runTask(store.load(QStringLiteral("nobody"))));
}

TEST(ArtistsIndexStore, WritesOfOneSourceLandInOrderAndDeleteWaitsForThem) {
    kstest::TempAppSupport support;
    ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    // Both saves are asked for before either is waited for. The later request has to win, so the
    // mark "second" is expected.
    auto first = store.save(sampleIndex(QStringLiteral("first")));
    auto second = store.save(sampleIndex(QStringLiteral("second"), 7, QStringLiteral("t9")));
    kstest::runTask(std::move(first));
    kstest::runTask(std::move(second));
    const ArtistsIndexPtr loaded = kstest::runTask(store.load(sourceId));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mark(), QStringLiteral("second"));

    auto third = store.save(sampleIndex(QStringLiteral("third")));
    // The third save has not been waited for. If the removal did not wait for it, that save could
    // put the file back afterwards.
    kstest::runTask(store.remove(sourceId));
    EXPECT_FALSE(QFile::exists(store.pathOf(sourceId)));
    // A task that failed would throw here, so the removal must not have made the save fail.
    kstest::runTask(std::move(third));
    // Removing an index that was never saved is no error.
    kstest::runTask(store.remove(QStringLiteral("never saved")));
}

// A save that cannot be written has to throw, and the last good index has to stay readable. The
// marks "kept" and "lost" tell which of the two is on disk.
TEST(ArtistsIndexStore, AFailedWriteKeepsTheEarlierFileAndFailsTheSave) {
    kstest::TempAppSupport support;
    ArtistsIndexStore store(support.filePath(QStringLiteral("artists-index")));
    kstest::runTask(store.save(sampleIndex(QStringLiteral("kept"))));
    // A folder in place of the temporary file makes the write fail.
    QDir().mkpath(store.pathOf(sourceId) + QStringLiteral(".tmp"));
    // The file inside keeps the folder from being removed as an empty one.
    QFile(store.pathOf(sourceId) + QStringLiteral(".tmp/x")).open(QIODevice::WriteOnly);
    EXPECT_THROW(kstest::runTask(store.save(sampleIndex(QStringLiteral("lost")))), std::exception);
    QDir(store.pathOf(sourceId) + QStringLiteral(".tmp")).removeRecursively();
    const ArtistsIndexPtr loaded = kstest::runTask(store.load(sourceId));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mark(), QStringLiteral("kept"));
}

// The first load of a store deletes the files ending in .tmp from its folder and leaves others
// alone. It does so once, and not after a save, since from then on a temporary file may belong to
// a write of this store.
TEST(ArtistsIndexStore, TheFirstLoadSweepsLeftoverTemporaryFilesUnlessASaveCameFirst) {
    kstest::TempAppSupport support;
    const QString folder = support.filePath(QStringLiteral("artists-index"));
    QDir().mkpath(folder);
    const QString leftover = QDir(folder).filePath(QStringLiteral("plex_x-1.json.123.4.tmp"));
    const QString other = QDir(folder).filePath(QStringLiteral("keep.json"));
    QFile(leftover).open(QIODevice::WriteOnly);
    QFile(other).open(QIODevice::WriteOnly);
    {
        ArtistsIndexStore store(folder);
        kstest::runTask(store.load(sourceId));
        EXPECT_FALSE(QFile::exists(leftover));
        EXPECT_TRUE(QFile::exists(other));
        // Puts the file back, so that a second sweep by the same store would be noticed.
        QFile(leftover).open(QIODevice::WriteOnly);
        kstest::runTask(store.load(sourceId));
        EXPECT_TRUE(QFile::exists(leftover)) << "the sweep runs once per store";
    }
    // A new store has not swept yet, and the file from the block above still lies in the folder.
    // Here the save comes before the first load, so that load has to leave the file alone.
    ArtistsIndexStore saving(folder);
    kstest::runTask(saving.save(sampleIndex()));
    kstest::runTask(saving.load(sourceId));
    EXPECT_TRUE(QFile::exists(leftover));
}

} // namespace

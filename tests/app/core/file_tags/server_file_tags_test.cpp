/*
 * Runs the artists pass from end to end against a fake Plex and a fake Jellyfin server, and checks
 * that a composer named only in the files reaches the artists index. Each test prepares a server
 * and a route that serves one tagged FLAC file for its tracks, then hands over to readFilesOf.
 * That method connects the server, waits for the reading run, looks at the stored rows and the
 * range requests, and moves the fake clock until the index is rebuilt. The fixture ties backend,
 * indexing, reading and store together, so a test needs no wiring of its own.
 */
#include "app/core/file_tags/file_tag_connection.h"

#include "app/core/artists/artists_index_store.h"
#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/file_tags/file_tag_reading.h"
#include "app/core/file_tags/file_tag_store.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/app/core/file_tags/file_tag_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using kstest::TestHttpServer;

namespace {

using namespace std::chrono_literals;

// The artists pass of a server whose tags the user wants read from its files: the first build
// reads every file with ranged requests, keeps what it found in file_tags.db, and the notice at
// the end of the run rebuilds the index with the names that only the files hold.
class ServerFileTags : public testing::Test {
protected:
    ServerFileTags() {
        combined.setArtistsIndex(&indexing);
        combined.setOnFileTagsChanged([this] { ++fileTagsChanged; });
    }

    // The body runs while all members are still alive, so the indexing comes to rest and the
    // reading is closed before anything they refer to is destroyed. The result of the wait is not
    // looked at.
    ~ServerFileTags() override {
        kstest::runUntil([this] { return indexing.isIdle(); });
        kstest::runTask(reading.close());
    }

    // A small FLAC file whose tags name a composer and a work that the server's answers lack.
    static QByteArray taggedFile() {
        return filetagtest::bytesOfFixture(kstest::soundOf(
            kstest::AudioFormat::Flac, {{QStringLiteral("title"), {QStringLiteral("Song")}},
                                        {QStringLiteral("composer"), {QStringLiteral("Clara Quill")}},
                                        {QStringLiteral("work"), {QStringLiteral("Night Work")}}}));
    }

    // The handler outlives this call, so it holds its own copy of the bytes. It does not look at
    // the request: all paths under the prefix get the same file, which is why all tracks end up
    // with the same tags.
    static void serveUnder(TestHttpServer& http, const QString& prefix, const QByteArray& bytes) {
        http.routeUnder("GET", prefix, [bytes](const TestHttpServer::Request&) {
            return TestHttpServer::Reply::text(bytes, "application/octet-stream");
        });
    }

    // Connects the server as "s" with its files read, builds its first index and waits until the
    // reading run that the build started has ended and its notice rebuilt the index.
    void readFilesOf(ks::MusicBackend& server, TestHttpServer& http, const QString& filePrefix, int trackCount) {
        // This is the server's own id, not the tag "s" it is connected under. The store, the
        // reading and the index are asked by this id.
        const QString sourceId = server.sourceId();
        combined.setSources(nullptr, {{QStringLiteral("s"), &server}});
        combined.setFileTagSources({QStringLiteral("s")}, false);

        kstest::runTask(indexing.firstArtistsPass(std::nullopt), 30s);
        // The index can be idle while the files are still being read, so both have to rest. A
        // failed ASSERT leaves this method alone, and the calling test goes on.
        ASSERT_TRUE(kstest::runUntil([&] { return indexing.isIdle() && !reading.isReading(sourceId); }, 30s));
        // Held until the end of the method, because the loop below recognises a rebuilt index by
        // comparing its pointer with this one.
        const app::ArtistsIndexPtr first = indexing.currentIndex(sourceId);
        ASSERT_TRUE(first);
        // Shows that the composer found at the end can only have come from the files.
        EXPECT_EQ(composerIn(*first), nullptr) << "the server's answers do not name the composer";

        const QHash<QString, app::FileTagRow> rows = kstest::runTask(store->load(sourceId));
        ASSERT_EQ(rows.size(), trackCount);
        for (const app::FileTagRow& row : rows) {
            EXPECT_EQ(row.failure, std::nullopt) << row.trackId.toStdString();
            ASSERT_TRUE(row.values) << row.trackId.toStdString();
            EXPECT_EQ(row.values->work, QStringLiteral("Night Work"));
        }
        EXPECT_TRUE(kstest::runTask(reading.meta(sourceId)).complete);

        // A set of paths, so a file that is read in several ranges counts once.
        QSet<QString> filesAsked;
        for (const TestHttpServer::Request& request : http.requests()) {
            if (!request.path.startsWith(filePrefix)) continue;
            filesAsked.insert(request.path);
            EXPECT_TRUE(request.header("Range").startsWith("bytes=")) << request.path.toStdString();
        }
        EXPECT_EQ(filesAsked.size(), trackCount);

        // The end of the run told the index, which looks again at its next check and lays the
        // files' tags over the tracks it lists.
        EXPECT_GE(fileTagsChanged, 1);
        ASSERT_TRUE(indexing.checkPending());
        // No timer of the fake clock falls due by itself, so the clock is moved straight to the
        // next due time: with a timer due at 5000 and the clock at 2000 it advances by 3000. The
        // idle check comes first, so time stands still while the index is at work.
        ASSERT_TRUE(kstest::runUntil([&] {
            if (!indexing.isIdle()) return false;
            if (indexing.currentIndex(sourceId) != first) return true;
            if (const std::optional<qint64> due = clock.nextDueMs()) clock.advance(*due - clock.nowMs());
            return false;
        }, 30s));
        const app::ArtistsIndexPtr rebuilt = indexing.currentIndex(sourceId);
        const app::IndexedArtist* composer = composerIn(*rebuilt);
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->name, QStringLiteral("Clara Quill"));
        EXPECT_EQ(rebuilt->fileRows(), trackCount);
        EXPECT_FALSE(reading.isReading(sourceId)) << "nothing changed: the second pass reads nothing";
    }

    // Looks for the lower-case key, not the shown name "Clara Quill", and gives nullptr when there
    // is none. Callers hold the index for as long as they use the result.
    static const app::IndexedArtist* composerIn(const app::ArtistsIndex& index) {
        for (const app::IndexedArtist& artist : index.artists())
            if (artist.key == QStringLiteral("clara quill")) return &artist;
        return nullptr;
    }

    // Members are built from top to bottom and destroyed from bottom to top, so what is passed to
    // a constructor has to stand above the member that takes it.
    kstest::FakeClock clock;
    kstest::TempAppSupport support;
    QTemporaryDir dir;
    std::shared_ptr<app::FileTagStore> store = app::FileTagStore::onFile(dir.filePath(QStringLiteral("file_tags.db")));
    app::FileTagReading reading{store, clock};
    app::ArtistsIndexStore indexStore{support.filePath(QStringLiteral("artists-index"))};
    app::CombinedBackend combined{nullptr, clock};
    app::ArtistsIndexing indexing{combined, &indexStore, clock};
    // No test calls it by name; it is constructed over the three objects above and goes first at
    // the end.
    app::FileTagConnection connection{combined, indexing, reading};
    int fileTagsChanged = 0;
};

TEST_F(ServerFileTags, thePassOfAPlexServerReadsItsFilesAndRebuildsWithTheirNames) {
    plextest::FakePlexServer server({{QStringLiteral("3"), QStringLiteral("Music"), 3}});
    serveUnder(server.http, QStringLiteral("/library/parts/"), taggedFile());
    auto plex = server.backend();
    kstest::runTask(plex->load());
    readFilesOf(*plex, server.http, QStringLiteral("/library/parts/"), 3);
    // Checked after readFilesOf, when the requests of the whole run are in the list.
    for (const TestHttpServer::Request& request : server.http.requests()) {
        if (!request.path.startsWith(QStringLiteral("/library/parts/"))) continue;
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("download")), QStringLiteral("1"));
    }
}

TEST_F(ServerFileTags, thePassOfAJellyfinServerReadsItsFilesAndRebuildsWithTheirNames) {
    jellyfintest::FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 3}});
    // An empty but well-formed page, so the artist lists load without error and name nobody.
    const QByteArray none = R"({"Items":[],"TotalRecordCount":0})";
    for (const char* path : {"/Artists/AlbumArtists", "/Artists", "/Persons"})
        server.http.route("GET", QString::fromLatin1(path), TestHttpServer::Reply::json(none));
    // Questions for Audio get std::nullopt, which leaves them to the fake's own three tracks; any
    // other item type gets an empty list. The comparison is exact, so a request for several types
    // at once counts as another type.
    server.otherItems = [](const TestHttpServer::Request& request) -> std::optional<jellyfintest::Json> {
        if (request.query.queryItemValue(QStringLiteral("IncludeItemTypes")) != u"Audio")
            return jellyfintest::Json{{"Items", jellyfintest::Json::array()}, {"TotalRecordCount", 0}};
        return std::nullopt;
    };
    serveUnder(server.http, QStringLiteral("/Audio/"), taggedFile());
    auto jellyfin = server.backend();
    kstest::runTask(jellyfin->load());
    readFilesOf(*jellyfin, server.http, QStringLiteral("/Audio/"), 3);
}

} // namespace

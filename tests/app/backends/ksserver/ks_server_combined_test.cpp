/*
 * Runs one end-to-end check of a combined backend over two sources: a local library filled by
 * scanning a generated FLAC file, and a fake KS Server reached through a loopback relay. Both
 * sources are loaded first and then handed over as raw pointers, and the merged albums and tracks
 * are compared with what each source holds. The test keeps ownership of both sources, so it
 * detaches them before anything is torn down.
 */
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>

namespace {

using kstest::runTask;
using kstest::runUntil;

// The combined library lists a KS Server's albums beside those of a local folder, and reaches the
// server's tracks by their tagged ids.
TEST(KsServerCombined, TheServersAlbumsAreListedBesideALocalFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString music = dir.filePath(QStringLiteral("Music"));
    ASSERT_TRUE(QDir().mkpath(music));
    kstest::AudioFixtures::make(music, QStringLiteral("Local Album/1.flac"),
                                kstest::soundOf(kstest::AudioFormat::Flac,
                                                {{"title", {"Here"}}, {"album", {"Local Album"}}, {"artist", {"Me"}}}));
    auto local = runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("art")), dir.filePath(QStringLiteral("library.db"))));
    const QString folderId = runTask(local->addFolder(music)).id;
    runTask(local->rescanFolder(folderId), std::chrono::seconds(60));
    // The total below is read only once the backend has stopped draining, since the finished
    // rescan task alone isn't taken as the end of the work.
    ASSERT_TRUE(runUntil([&] { return !local->isDraining(); }, std::chrono::seconds(60)));
    ASSERT_EQ(runTask(local->trackTotal()), 1);

    kstest::FakeKsServer server;
    server.setFeatures({"accounts"});
    server.makeLibrary(20);
    server.serveLibrary();
    // Declared before the backend that gets its address: locals are destroyed in reverse order, so
    // the relay outlives its user.
    app::KsLoopback relay{0};
    app::KsServerBackend ks(server.key(), QStringLiteral("den-id"), server.address(), true, server.token, &relay);
    runTask(ks.load());

    {
        app::CombinedBackend combined;
        combined.setSources(local.get(), {{QStringLiteral("k"), &ks}});
        QStringList titles;
        for (const ks::Album& album : runTask(combined.albums(std::nullopt))) titles.append(album.title);
        // Sorting makes the comparison independent of the order in which the two sources are
        // merged.
        titles.sort();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Album 1"), QStringLiteral("Album 2"), QStringLiteral("Local Album")}));

        QList<ks::Track> serverTracks;
        for (const ks::Track& track : runTask(combined.tracks(std::nullopt)))
            if (track.title.startsWith(QStringLiteral("Song"))) serverTracks.append(track);
        ASSERT_EQ(serverTracks.size(), 20);
        const QUrl stream = combined.streamUri(serverTracks.first());
        EXPECT_EQ(stream.host(), QStringLiteral("127.0.0.1"));
        // The path starts with the id given to the backend and goes on to a track id beginning
        // with t, so the source tag k is not left in front of it.
        EXPECT_TRUE(stream.path().startsWith(QStringLiteral("/ks/den-id/v1/tracks/t")));
        // Takes both raw pointers back while the sources they point to still exist.
        combined.setSources(nullptr, {});
    }
    local->dispose();
}

} // namespace

// The genres of a folder whose album mixes track genres, read through the combined library over
// the real folder source: the genre list and each genre's albums agree, also for a library.db
// indexed before an album held every genre of its tracks.
#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

using kstest::AudioFormat;
using kstest::runTask;
using kstest::soundOf;
using namespace std::chrono_literals;

class LocalGenres : public ::testing::Test {
protected:
    LocalGenres() {
        const auto file = [](const char* album, const char* title, QStringList genres) {
            kstest::TagValues tags{{"album", {album}}, {"albumartist", {"Ann"}}, {"artist", {"Ann"}}, {"title", {title}}};
            if (!genres.isEmpty()) tags.emplace_back("genre", genres);
            return soundOf(AudioFormat::Flac, tags);
        };
        // Night Drive: Ambient on three tracks, Soundtrack on two, Drone on one.
        kstest::AudioFixtures::makeAll(
            music, {{QStringLiteral("Night Drive/1.flac"), file("Night Drive", "Overture", {"Soundtrack"})},
                    {QStringLiteral("Night Drive/2.flac"), file("Night Drive", "Haze", {"Ambient"})},
                    {QStringLiteral("Night Drive/3.flac"), file("Night Drive", "Low Hum", {"Ambient", "Drone"})},
                    {QStringLiteral("Night Drive/4.flac"), file("Night Drive", "Credits", {"Soundtrack", "Ambient"})},
                    {QStringLiteral("Blue Hour/1.flac"), file("Blue Hour", "Late", {"Jazz"})},
                    {QStringLiteral("Untagged/1.flac"), file("Untagged", "Plain", {})}});
    }
    ~LocalGenres() override { close(); }

    void open() {
        app::LocalBackend::Options options;
        options.clock = &clock;
        local = runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("art")), dbPath, options));
        combined = std::make_unique<app::CombinedBackend>();
        combined->setSources(local.get(), {});
    }
    void close() {
        if (!local) return;
        combined->setSources(nullptr, {});
        combined.reset();
        kstest::runUntil([this] { return !local->isDraining(); });
        local->dispose();
        local.reset();
    }

    QStringList genreNames() {
        QStringList names;
        for (const ks::Genre& genre : runTask(combined->genres(std::nullopt))) names.append(genre.name);
        return names;
    }
    QStringList albumsUnder(const QString& genre) {
        QStringList titles;
        for (const ks::Album& album : runTask(combined->albumsForGenre(genre, std::nullopt))) titles.append(album.title);
        titles.sort();
        return titles;
    }
    // Every genre listed, with the albums its page shows.
    QStringList genrePages() {
        QStringList pages;
        for (const QString& genre : genreNames()) pages.append(genre + QStringLiteral(": ") + albumsUnder(genre).join(QStringLiteral(", ")));
        return pages;
    }
    // Every genre of every track, with its album, is on that genre's page.
    void expectEveryTrackGenreOnItsPage() {
        for (const ks::Track& track : runTask(combined->tracks(std::nullopt)))
            for (const QString& genre : track.genres)
                EXPECT_TRUE(albumsUnder(genre).contains(track.albumTitle)) << track.title.toStdString() << " under " << genre.toStdString();
    }

    const QStringList expectedPages{QStringLiteral("Ambient: Night Drive"), QStringLiteral("Drone: Night Drive"),
                                    QStringLiteral("Jazz: Blue Hour"), QStringLiteral("Soundtrack: Night Drive")};

    QTemporaryDir dir;
    QString music = dir.filePath(QStringLiteral("Music"));
    QString dbPath = dir.filePath(QStringLiteral("support/library.db"));
    kstest::FakeClock clock;
    std::unique_ptr<app::LocalBackend> local;
    std::unique_ptr<app::CombinedBackend> combined;
};

TEST_F(LocalGenres, theGenreListAndEachGenresPageAgree) {
    open();
    runTask(local->addFolder(music));
    runTask(local->resume(), 60s);

    EXPECT_EQ(genrePages(), expectedPages);
    expectEveryTrackGenreOnItsPage();
    for (const ks::Album& album : runTask(combined->albums(std::nullopt))) {
        if (album.title == QStringLiteral("Night Drive"))
            EXPECT_EQ(album.genres, (QStringList{QStringLiteral("Ambient"), QStringLiteral("Soundtrack"), QStringLiteral("Drone")}))
                << "the genres of most tracks first";
        if (album.title == QStringLiteral("Untagged")) EXPECT_TRUE(album.genres.isEmpty());
    }
}

// A library.db of before (its albums kept only the largest genre text of their tracks, and its
// libraries noted no rules) opens as it is; the next start rebuilds its index without reading a file.
TEST_F(LocalGenres, aLibraryFileOfBeforeGetsEveryGenreOnItsAlbumsAtTheNextStart) {
    open();
    runTask(local->addFolder(music));
    runTask(local->resume(), 60s);
    local->db().db().exec(QStringLiteral("UPDATE albums SET genres = (SELECT MAX(genres) FROM tracks WHERE album_id = albums.id);"
                                         "ALTER TABLE libraries DROP COLUMN index_version"));
    close();

    open();
    // Night Drive kept "Soundtrack; Ambient" only.
    EXPECT_EQ(albumsUnder(QStringLiteral("Drone")), QStringList{}) << "the fault of before: a genre with an empty page";
    const qint64 generation = local->generation();
    runTask(local->resume(), 60s);
    EXPECT_EQ(local->scanChanged(), 0) << "no file is read again";
    EXPECT_GT(local->generation(), generation);
    EXPECT_EQ(genrePages(), expectedPages);
    expectEveryTrackGenreOnItsPage();
    close();

    // Once rebuilt, a start only watches.
    open();
    const qint64 rebuilt = local->generation();
    runTask(local->resume(), 60s);
    EXPECT_EQ(local->generation(), rebuilt);
}

} // namespace

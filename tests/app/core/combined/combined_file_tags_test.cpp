#include "app/core/combined/combined_backend.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/pending_actions.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>


using app::CombinedBackend;
using kstest::FakeBackend;
using kstest::idsOf;
using kstest::runTask;
using kstest::trackIn;

namespace {

// Artists read from the files: every track the overlay knows gets the artist line "From file".
class ArtistsFromFiles final : public app::FileTagOverlay {
public:
    explicit ArtistsFromFiles(QSet<QString> known) : known_(std::move(known)) {}
    ks::Track track(const ks::Track& track) const override {
        if (!known_.contains(track.id)) return track;
        ks::Track read = track;
        read.artistName = QStringLiteral("From file");
        return read;
    }
    ks::Album album(const ks::Album& album) const override {
        ks::Album read = album;
        read.label = QStringLiteral("File label");
        return read;
    }
    qsizetype length() const override { return known_.size(); }

private:
    QSet<QString> known_;
};

// A reading whose loads wait until the test lets them end.
class HeldReading final : public app::FileTagReadingPort {
public:
    QHash<QString, std::shared_ptr<const app::FileTagOverlay>> stored; // what a load finds, by source id
    QHash<QString, std::shared_ptr<const app::FileTagOverlay>> loaded;
    QStringList calls;
    bool hold = false;

    QCoro::Task<void> load(QString sourceId) override {
        calls.append(QStringLiteral("load ") + sourceId);
        if (hold) co_await held_.run(0);
        loaded[sourceId] = stored.value(sourceId, std::make_shared<ArtistsFromFiles>(QSet<QString>{}));
    }
    std::shared_ptr<const app::FileTagOverlay> layerOf(const QString& sourceId) const override {
        return loaded.value(sourceId);
    }
    void clearBackOff(const QString& sourceId) override { calls.append(QStringLiteral("clear ") + sourceId); }
    QCoro::Task<void> stop(QString sourceId) override {
        calls.append(QStringLiteral("stop ") + sourceId);
        co_return;
    }
    void releaseLoads() {
        hold = false;
        held_.finish(0);
    }

private:
    kstest::PendingActions held_;
};

class FileTagLayers : public testing::Test {
protected:
    FileTagLayers() {
        plex->allTracks = {trackIn(QStringLiteral("t1"), QStringLiteral("One"), plex->libraryList[0]),
                           trackIn(QStringLiteral("t2"), QStringLiteral("Two"), plex->libraryList[0])};
        plex->allAlbums = {kstest::albumIn(QStringLiteral("a1"), QStringLiteral("A"), plex->libraryList[0])};
        combined.setSources(nullptr, {{QStringLiteral("s"), plex.get()}, {QStringLiteral("s2"), other.get()}});
        combined.setFileTagReading(&reading);
        combined.setArtistsIndex(&index);
        combined.setOnFileTagsChanged([this] { ++changes; });
    }

    std::unique_ptr<FakeBackend> plex = kstest::sourceWithLibrary(QStringLiteral("plex"), QStringLiteral("Plex"));
    std::unique_ptr<FakeBackend> other = kstest::sourceWithLibrary(QStringLiteral("other"), QStringLiteral("Other"));
    CombinedBackend combined;
    HeldReading reading;
    kstest::RecordingIndex index;
    int changes = 0;
};

} // namespace

TEST_F(FileTagLayers, listsWaitForTheLayersAndShowTheFilesTags) {
    reading.stored[QStringLiteral("plex")] = std::make_shared<ArtistsFromFiles>(QSet<QString>{QStringLiteral("t1")});
    reading.hold = true;
    combined.setFileTagSources({QStringLiteral("s")}, false);
    EXPECT_EQ(reading.calls, QStringList{QStringLiteral("load plex")});
    EXPECT_EQ(combined.layerOf(QStringLiteral("s")), nullptr); // not loaded yet; never waits

    bool done = false;
    QList<ks::Track> tracks;
    const auto run = [&]() -> QCoro::Task<void> {
        tracks = co_await combined.tracks(std::nullopt);
        done = true;
    };
    auto task = run();
    EXPECT_TRUE(plex->calls().isEmpty()); // nobody is asked before the layers are in place
    reading.releaseLoads();
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    EXPECT_EQ(reading.calls, QStringList{QStringLiteral("load plex")}); // one load, shared
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].artistName, QStringLiteral("From file"));
    EXPECT_EQ(tracks[1].artistName, QString());
    EXPECT_EQ(changes, 1); // the load found rows
    EXPECT_EQ(runTask(combined.album(QStringLiteral("s~a1")))->label, QStringLiteral("File label"));
    // Items of sources without a layer stay as their source gives them.
    EXPECT_EQ(combined.layerOf(QStringLiteral("s2")), nullptr);
}

TEST_F(FileTagLayers, changesOfTheSetLoadStopAndTellAsTheyShould) {
    // A set whose sources have no stored rows loads without telling anybody.
    combined.setFileTagSources({QStringLiteral("s")}, false);
    ASSERT_TRUE(kstest::runUntil([&] { return reading.loaded.contains(QStringLiteral("plex")); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
    // The same set again does nothing.
    reading.calls.clear();
    combined.setFileTagSources({QStringLiteral("s")}, true);
    EXPECT_TRUE(reading.calls.isEmpty());

    // A person adds a server: its index is marked, its back-off cleared, a check asked for.
    index.asked.clear();
    combined.setFileTagSources({QStringLiteral("s"), QStringLiteral("s2"), QStringLiteral("s5")}, true);
    EXPECT_EQ(reading.calls.mid(0, 1), QStringList{QStringLiteral("clear other")});
    EXPECT_EQ(index.asked, (QStringList{QStringLiteral("stale other"), QStringLiteral("check 5000")}));

    // Removing a connected server's tag stops its reading and tells the app state at once.
    int snapshots = 0;
    QObject::connect(&combined, &CombinedBackend::snapshotsForgotten, [&] { ++snapshots; });
    reading.calls.clear();
    index.asked.clear();
    combined.setFileTagSources({QStringLiteral("s")}, false);
    EXPECT_EQ(reading.calls.mid(0, 1), QStringList{QStringLiteral("stop other")});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(snapshots, 1);
    EXPECT_TRUE(index.asked.isEmpty()); // the program's own change asks for no check

    // New sources forget the load: the next list loads again.
    reading.calls.clear();
    combined.setSources(nullptr, {{QStringLiteral("s"), plex.get()}});
    runTask(combined.tracks(std::nullopt));
    EXPECT_EQ(reading.calls, QStringList{QStringLiteral("load plex")});
}

#pragma once

// A player service over the real libmpv bridge (output "null"), playing short tone files through
// the combined library with one folder source.

#include "app/core/combined/combined_backend.h"
#include "app/playback/local_player.h"
#include "app/playback/player_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include "aulo_mevik/aulo_mevik.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ids_of.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace kstest {

// A folder source whose stream addresses are its tracks' files, or with `served` set, their file
// names under that address (a server on loopback that hands the files out).
class FileSource final : public FakeBackend {
public:
    using FakeBackend::FakeBackend;
    QUrl streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const override {
        if (served.isEmpty()) return QUrl::fromLocalFile(track.mediaKey);
        return served.resolved(QUrl(QFileInfo(track.mediaKey).fileName()));
    }
    QUrl served;
};

// The play log as the service sees it: every mark, and the times it answers.
class RecordingPlayLog final : public app::PlayLogPort {
public:
    void mark(const QString& trackId) override { marks.append(trackId); }
    std::optional<ks::TimePoint> loggedAt(const QString& trackId) const override {
        auto found = times.constFind(trackId);
        if (found == times.constEnd()) return std::nullopt;
        return *found;
    }
    QStringList marks;
    QHash<QString, ks::TimePoint> times;
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A track of the folder source ("f~<raw>") on a tone file of `seconds`, in an album and by an
    // artist of their own ids.
    ks::Track track(const QString& raw, const QString& album = QStringLiteral("a1"),
                    const QString& artist = QStringLiteral("r1"), int seconds = 20);
    QList<ks::Track> tracks(const QStringList& raws, const QString& album = QStringLiteral("a1"));

    // The service, made on first use (after a test set the clock it wants).
    app::PlayerService& service();
    // The queue's track raw ids, and of the upcoming entries.
    QStringList queueIds();
    QStringList upcomingIds();
    QString currentId();
    // Waits until the player reports that index as current (and the service agrees).
    bool settlesAt(int index);
    // Counts the service's notifications from now on.
    int& notifications();

    template <typename T>
    T run(QCoro::Task<T> task) {
        return kstest::runTask(std::move(task), std::chrono::seconds(20));
    }

    QTemporaryDir dir_;
    FileSource source_{QStringLiteral("folders"), QStringLiteral("Your folders")};
    FileSource opened_{QStringLiteral("opened"), QStringLiteral("Opened files")};
    std::unique_ptr<app::CombinedBackend> combined_;
    ks::Clock* clock_ = &ks::Clock::system();
    std::unique_ptr<app::PlayerService> service_;
    RecordingPlayLog log_;
    int notified_ = 0;
    aulo::AuloMevik* bridge_ = nullptr;
};


// A tone file of `seconds` (8 kHz mono WAV) in the folder, made once per name.
inline QString toneFile(const QString& folder, const QString& name, int seconds) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".wav"));
    if (QFileInfo::exists(path)) return path;
    runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:sample_rate=8000:duration=%1").arg(seconds), QStringLiteral("-ac"),
             QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-y"), path});
    return path;
}

inline void PlayerTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    aulo::AuloMevik::settings() = aulo::AuloMevik::Settings{};
    auto properties = aulo::AuloMevik::startupProperties();
    properties.emplace_back(QStringLiteral("ao"), QStringLiteral("null"));
    aulo::AuloMevik::settings().mpvProperties = std::move(properties);
    bridge_ = aulo::AuloMevik::registerWith();
    source_.libraryList = {ks::Library{QStringLiteral("L1"), QStringLiteral("Music")}};
    combined_ = std::make_unique<app::CombinedBackend>(&opened_);
    combined_->setSources(&source_, {});
}

inline void PlayerTest::TearDown() {
    if (service_) {
        runTask(service_->dispose());
        service_.reset();
    }
    runTask(bridge_->disposeAllPlayers());
    // Steps the service left waiting on a turn of the event loop end now (they see the service
    // gone), rather than stay suspended past the test.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    aulo::AuloMevik::settings() = aulo::AuloMevik::Settings{};
}

inline app::PlayerService& PlayerTest::service() {
    if (!service_) {
        service_ = std::make_unique<app::PlayerService>(nullptr, *clock_);
        service_->seedRandom(7);
        service_->setPlayLog(&log_);
        // Tests replace the queue unless they keep it on purpose.
        service_->clearOnPlay = [] { return true; };
        QObject::connect(service_.get(), &app::PlayerService::changed, [this] { ++notified_; });
    }
    return *service_;
}

inline ks::Track PlayerTest::track(const QString& raw, const QString& album, const QString& artist, int seconds) {
    ks::Track t;
    t.id = app::CombinedBackend::tag(app::folderTag, raw);
    t.title = QStringLiteral("Track ") + raw;
    t.sortTitle = t.title;
    t.albumId = app::CombinedBackend::tag(app::folderTag, album);
    t.albumTitle = QStringLiteral("Album ") + album;
    t.artistId = app::CombinedBackend::tag(app::folderTag, artist);
    t.artistName = QStringLiteral("Artist ") + artist;
    t.duration = std::chrono::seconds(seconds);
    t.library = ks::Library{QStringLiteral("f~L1"), QStringLiteral("Music")};
    // Each track has a file of its own, copied from one made tone.
    const QString tone = toneFile(dir_.path(), QStringLiteral("tone%1").arg(seconds), seconds);
    t.mediaKey = QDir(dir_.path()).filePath(QStringLiteral("%1-%2.wav").arg(raw).arg(seconds));
    if (!QFileInfo::exists(t.mediaKey)) QFile::copy(tone, t.mediaKey);
    return t;
}

inline QList<ks::Track> PlayerTest::tracks(const QStringList& raws, const QString& album) {
    QList<ks::Track> out;
    for (const QString& raw : raws) out.append(track(raw, album));
    return out;
}

inline QStringList rawIds(const QList<app::QueueEntryPtr>& entries) {
    QStringList out;
    for (const auto& entry : entries) out.append(app::CombinedBackend::raw(entry->track.id));
    return out;
}

inline QStringList PlayerTest::queueIds() { return rawIds(service().entries()); }
inline QStringList PlayerTest::upcomingIds() { return rawIds(service().upcoming()); }

inline QString PlayerTest::currentId() {
    const app::QueueEntryPtr entry = service().currentEntry();
    return entry ? app::CombinedBackend::raw(entry->track.id) : QString();
}

inline bool PlayerTest::settlesAt(int index) {
    const bool settled =
        runUntil([&] { return service().player().currentIndex() == index && service().currentIndex() == index; });
    if (!settled)
        ADD_FAILURE() << "player at " << service().player().currentIndex().value_or(-1) << ", service at "
                      << service().currentIndex().value_or(-1) << ", wanted " << index;
    return settled;
}

inline int& PlayerTest::notifications() {
    service();
    return notified_;
}

} // namespace kstest

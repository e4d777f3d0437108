#pragma once

#include "aulo_mevik/aulo_mevik.h"
#include "aulo_mevik/mevik_player.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace aulotest {

// Collects a player's playback and data events.
class EventLog {
public:
    explicit EventLog(ks::MediaPlayer* player);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    QList<ks::PlaybackEvent> playback;
    QList<ks::PlayerDataEvent> data;

    QList<int> indexesSeen() const; // the current indexes in order, a run of one index counted once
    QString describe() const; // the states and indexes, for failure messages
    bool reached(ks::ProcessingState state) const;
    ks::PlaybackEvent last() const { return playback.isEmpty() ? ks::PlaybackEvent{} : playback.last(); }

private:
    // The player outlives the log: its events must stop reaching it.
    QMetaObject::Connection playbackConnection_;
    QMetaObject::Connection dataConnection_;
};

// The bridge as start-up sets it up, with libmpv's output on "null" (or what a test asks), and
// every player gone after each test.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The start-up settings with these properties added after them.
    static void useProperties(std::vector<std::pair<QString, QString>> extra);
    aulo::MevikPlayer* makePlayer(const QString& id = QStringLiteral("p1"));

    // Loads the sources and waits for the load to settle.
    std::optional<qint64> load(aulo::MevikPlayer* player, const QStringList& uris, std::optional<int> index = {},
                               std::optional<qint64> positionUs = {});

    QString folder() const { return dir_.path(); }

    aulo::AuloMevik* bridge_ = nullptr;
    QTemporaryDir dir_;
};

ks::AudioSource sourceOf(const QString& uri);

// Plain WAV files made by ffmpeg: a sine of `ms` milliseconds, 44.1 kHz stereo 16-bit.
QString makeTone(const QString& folder, const QString& name, int ms, int frequency = 440);

// The file names of the player's libmpv playlist, in order.
QStringList mpvPlaylist(aulo::MevikPlayer* player);

} // namespace aulotest

#pragma once

#include "app/backends/local/local_backend.h"

#include "ks_core/tags/file_replacer.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace kstest {

// A clock whose timers fire as they are started: the tag writer's short waits between moves of a
// busy file pass at once.
class NoWaitClock final : public ks::Clock {
public:
    qint64 nowMs() const override { return 0; }
    qint64 monotonicMs() const override { return 0; }
    std::unique_ptr<ks::ClockTimer> makeTimer() override {
        class Timer final : public ks::ClockTimer {
        public:
            void start(qint64) override {
                if (onTimeout) onTimeout();
            }
            void stop() override {}
            bool isActive() const override { return false; }
        };
        return std::make_unique<Timer>();
    }
};

// The tag writer's move of a rewritten file over the old one, made to fail as if another program
// held the file while `busy` is set (or for the next `busyMoves` moves). Used from writer threads.
struct BusyFiles {
    std::atomic<bool> busy{false};
    std::atomic<int> busyMoves{0};
    std::atomic<int> moves{0};
    std::mutex mutex;
    QString held;

    // Only the moves over this one file fail.
    void hold(const QString& path) {
        const std::lock_guard lock(mutex);
        held = path;
    }

    void move(const QString& from, const QString& to) {
        ++moves;
        bool isHeld = false;
        {
            const std::lock_guard lock(mutex);
            isHeld = !held.isEmpty() && held == to;
        }
        if (busy || isHeld || busyMoves.fetch_sub(1) > 0)
            throw ks::ReplaceFailure(to, 16, QStringLiteral("the file is held by another program"), true);
        ks::moveFileOver(from, to);
    }
};

// A local source over a database and art folder in a temporary folder, with a fake clock for its
// timers and a tag writer whose moves can be made to fail.
class LocalWritesTest : public ::testing::Test {
protected:
    void TearDown() override { close(); }

    void open() {
        app::LocalBackend::Options options;
        options.clock = &clock;
        options.trash = trash;
        options.replacer = ks::FileReplacer([this](const QString& from, const QString& to) { busy.move(from, to); },
                                            noWait);
        source = runTask(app::LocalBackend::open(art, dbPath, options));
    }

    void close() {
        if (!source) return;
        runUntil([&] { return !source->isDraining(); });
        source->dispose();
        source.reset();
    }

    // Makes the files inside the music folder, adds the folder and scans it.
    QStringList addMusic(const std::vector<std::pair<QString, FixtureSound>>& files) {
        const QStringList paths = AudioFixtures::makeAll(music, files);
        if (folderId_.isEmpty()) folderId_ = runTask(source->addFolder(music)).id;
        runTask(source->rescanAll(), std::chrono::seconds(60));
        return paths;
    }

    qint64 trackIdOf(const QString& path) {
        auto row = source->db().db().prepare(QStringLiteral("SELECT id FROM tracks WHERE path = ?"));
        row.bindAll(path);
        return row.step() ? row.int64(0) : -1;
    }

    QString folderId() const { return folderId_; }

    // One text column of a row, or none for NULL.
    std::optional<QString> textAt(const QString& sql, qint64 id) {
        auto row = source->db().db().prepare(sql);
        row.bindAll(id);
        if (!row.step()) return std::nullopt;
        return row.optionalText(0);
    }

    qint64 countOf(const QString& sql) {
        auto row = source->db().db().prepare(sql);
        row.step();
        return row.int64(0);
    }

    // Runs the task while the fake clock moves on by `stepMs` every millisecond of real time.
    template <typename T>
    T runAdvancing(QCoro::Task<T> task, qint64 stepMs) {
        QTimer pump;
        QObject::connect(&pump, &QTimer::timeout, [this, stepMs] { clock.advance(stepMs); });
        pump.start(1);
        return runTask(std::move(task));
    }

    // Runs the event loop, moving the fake clock on by `stepMs` each turn, until the condition
    // holds or 10 s of real time pass.
    bool advanceUntil(const std::function<bool()>& condition, qint64 stepMs) {
        return runUntil([&] {
            if (condition()) return true;
            clock.advance(stepMs);
            return condition();
        });
    }

    kstest::FakeClock clock;
    NoWaitClock noWait;
    BusyFiles busy;
    platform::FileTrash* trash = nullptr; // the machine's trash when none
    QTemporaryDir dir;
    QString dbPath = dir.filePath(QStringLiteral("support/library.db"));
    QString art = dir.filePath(QStringLiteral("support/art"));
    QString music = dir.filePath(QStringLiteral("Music"));
    std::unique_ptr<app::LocalBackend> source;

private:
    QString folderId_;
};

} // namespace kstest

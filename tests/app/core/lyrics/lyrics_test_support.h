#pragma once

#include "app/core/lyrics/lyrics_library.h"
#include "app/core/lyrics/lyrics_parts.h"
#include "app/core/lyrics/tagged_id.h"
#include "ks_core/base/error.h"
#include "ks_core/lyrics/local_lyrics.h"
#include "ks_core/models/track.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace kstest {

// A task started now and left running while the test moves a fake clock; its outcome is read
// once it is done.
template <typename T>
class Started {
public:
    explicit Started(QCoro::Task<T> task) : outcome_(std::make_shared<Outcome>()) { drive(outcome_, std::move(task)); }

    bool done() const { return outcome_->done; }
    // Runs the event loop until the task is done; false when it is not within the time-out.
    bool finish(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        return runUntil([outcome = outcome_] { return outcome->done; }, timeout);
    }
    T value() const {
        if (outcome_->failure) std::rethrow_exception(outcome_->failure);
        if constexpr (!std::is_void_v<T>) return *outcome_->value;
    }
    // The message of the failure, or an empty text when the task completed.
    QString failure() const { return outcome_->failure ? ks::messageOf(outcome_->failure) : QString(); }
    std::exception_ptr error() const { return outcome_->failure; }

private:
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct Outcome {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr failure;
    };
    static QCoro::Task<void> drive(std::shared_ptr<Outcome> outcome, QCoro::Task<T> task) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
            } else {
                outcome->value.emplace(co_await task);
            }
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done = true;
    }
    std::shared_ptr<Outcome> outcome_;
};

template <typename T>
Started<T> start(QCoro::Task<T> task) {
    return Started<T>(std::move(task));
}

// The combined library as the lyrics service sees it: server sources by tag, whose lyrics come
// from their fakes, and the local folders under "f", whose lyrics are read from the files.
class TestLyricsLibrary : public app::LyricsLibrary {
public:
    QString sourceId() const override {
        QStringList ids;
        for (const auto& [tag, source] : sources) ids.append(source->sourceId());
        return ids.join(QLatin1Char('+'));
    }
    QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) override {
        const QString tag = app::tagOfId(track.id);
        if (tag == QLatin1String("f") && ownerOf(track.id))
            co_return co_await ks::readLyricsInBackground(track.mediaKey);
        auto* source = dynamic_cast<FakeBackend*>(ownerOf(track.id));
        if (!source) throw ks::Error(QStringLiteral("No connected source for %1").arg(track.id));
        track.id = app::rawOfId(track.id);
        co_return co_await source->lyrics(track);
    }
    ks::MusicBackend* ownerOf(const QString& id) const override {
        for (const auto& [tag, source] : sources)
            if (tag == app::tagOfId(id)) return source;
        return nullptr;
    }

    QList<std::pair<QString, ks::MusicBackend*>> sources;
};

inline ks::Track lyricsTrack(const QString& id, const QString& artist, const QString& title, qint64 durationMs,
                             const QString& album = QString()) {
    ks::Track track;
    track.id = id;
    track.artistName = artist;
    track.title = title;
    track.sortTitle = title;
    track.albumTitle = album;
    track.duration = std::chrono::milliseconds(durationMs);
    track.mediaKey = id;
    return track;
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void putFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw ks::Error(QStringLiteral("cannot write ") + path);
    file.write(bytes);
}

// Lets the answers still on their way land, then waits for the cache's saves to end: a save
// still writing on its own thread when the test's support folder and environment are put back
// would write into a folder that is gone, reading the environment while it is being changed.
inline void awaitLyricsSaves(app::LyricsParts& parts) {
    runUntil([] { return false; }, std::chrono::milliseconds(20));
    runTask(parts.cache.saved());
}

} // namespace kstest

#pragma once

#include "ks_core/base/error.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

class QNetworkAccessManager;

namespace app {

// What a server source's coroutines fail with when they resume after the source was destroyed
// (it was removed while they waited): they end there without touching it.
class SourceGone : public ks::Error {
public:
    // `kind` names the source as the user knows it: "Plex", "Subsonic", "Jellyfin".
    explicit SourceGone(const QString& kind);
};

// The life of a server source as its coroutines see it. A coroutine of the source that waits on
// something that does not end with the source (a request, a parse on a worker, a timer, a caller's
// callback) checks a token of the life after the wait, and fails with SourceGone once the source
// is gone. The source ends its life first thing in its destructor: that cancels the requests
// still running on its network client, so that their waits end (and fail) instead of waiting for
// ever on replies the client destroys with it.
class SourceLife {
public:
    // A weak hold on the life. Copies may be checked on any thread.
    class Token {
    public:
        // A token of the life; implicit so that a source can hand its life where a token is asked.
        Token(const SourceLife& life) : state_(life.state_), kind_(life.kind_) {} // NOLINT(google-explicit-constructor)

        bool alive() const { return !state_.expired(); }
        // Fails with SourceGone when the source is gone.
        void ensureAlive() const;

    private:
        std::weak_ptr<const int> state_;
        QString kind_;
    };

    SourceLife(QString kind, QNetworkAccessManager* network);
    ~SourceLife();
    SourceLife(const SourceLife&) = delete;
    SourceLife& operator=(const SourceLife&) = delete;

    bool alive() const { return state_ != nullptr; }
    void ensureAlive() const;
    // Marks the source gone, then cancels the requests still running on its network client.
    void end();

private:
    std::shared_ptr<const int> state_ = std::make_shared<const int>(0);
    QString kind_;
    QPointer<QNetworkAccessManager> network_;
};

// The task's value once it ends, provided the source whose life is given still exists; a task
// that failed because the source went (a request cancelled by its end) fails with SourceGone too.
template <typename T>
QCoro::Task<T> guarded(SourceLife::Token life, QCoro::Task<T> task) {
    if constexpr (std::is_void_v<T>) {
        try {
            co_await task;
        } catch (...) {
            life.ensureAlive();
            throw;
        }
        life.ensureAlive();
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await task);
        } catch (...) {
            life.ensureAlive();
            throw;
        }
        life.ensureAlive();
        co_return std::move(*value);
    }
}

} // namespace app

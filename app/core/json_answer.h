#pragma once

#include "ks_core/base/bounded_json.h"
#include "ks_core/base/worker_thread.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace app {

namespace detail {

// The value of `work`, computed on a thread of its own that ends with it, and moved back here
// rather than copied: a parsed answer can be large.
template <typename Result, typename Work>
QCoro::Task<Result> onOwnThread(Work work) {
    std::optional<Result> result; // written by the worker only, read once it has ended
    // Named, not passed as a temporary: GCC 12 destroys a lambda temporary handed to a coroutine
    // inside a co_await expression twice.
    std::function<void()> computeResult = [&result, &work] { result.emplace(work()); };
    co_await ks::runOnNewThread<void>(std::move(computeResult));
    co_return std::move(*result);
}

// The end of the last task queued under a gate.
struct GateTail {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiting;
};

// A task's place in its gate's queue. It waits for the end of the tasks queued before it; when
// it is destroyed the task has ended (well or not) and the next one may start.
class GateTurn {
public:
    explicit GateTurn(const void* gate);
    ~GateTurn();
    GateTurn(const GateTurn&) = delete;
    GateTurn& operator=(const GateTurn&) = delete;

    auto earlierTasksDone() {
        struct Awaiter {
            GateTail* previous;
            bool await_ready() const noexcept { return !previous || previous->done; }
            void await_suspend(std::coroutine_handle<> waiting) { previous->waiting.push_back(waiting); }
            void await_resume() const noexcept {}
        };
        return Awaiter{previous_.get()};
    }

private:
    const void* gate_;
    std::shared_ptr<GateTail> previous_;
    std::shared_ptr<GateTail> own_;
};

} // namespace detail

// Parses the JSON answers of servers: small ones where they are, large ones on a thread of their
// own so that the UI thread never stalls on a parse. Large answers under one gate are parsed one
// after another. Called on the UI thread only.
class JsonAnswer {
public:
    // Any object, compared by identity; the server sources use themselves.
    using Gate = const void*;
    // The text of an answer's body, decoded by its declared character set.
    using TextOf = std::function<QString(const QByteArray&)>;

    // From this size on an answer is parsed on a worker: the parser reads some 50 MB a second,
    // so a larger answer would hold the caller's thread past a millisecond.
    static constexpr qsizetype readThreshold = 65'536;
    // The most levels of objects and arrays an answer may nest, as for every text from outside.
    static constexpr std::size_t depthLimit = ks::BoundedJson::depthLimit;

    // Parses `text(bytes)` here when the answer is shorter than `threshold` bytes, else the bytes
    // as UTF-8 (malformed sequences replaced) on a worker, under `gate` when one is given. The
    // worker lets go of the bytes: handed over as the only copy, a large body is freed there, not
    // on the caller's thread (60 MB take some 10 ms to give back).
    static QCoro::Task<nlohmann::ordered_json> decode(QByteArray bytes, TextOf text, qsizetype threshold,
                                                      Gate gate = nullptr);

    // The conversion of the parsed answer. From `readThreshold` bytes the parse and the conversion
    // run on a worker under `gate`, so `convert` must depend on nothing but the value it is given;
    // the worker lets go of the bytes, as for decode.
    template <typename Convert>
    static auto read(QByteArray bytes, TextOf text, Gate gate, Convert convert)
        -> QCoro::Task<std::decay_t<std::invoke_result_t<Convert&, nlohmann::ordered_json>>> {
        using Result = std::decay_t<std::invoke_result_t<Convert&, nlohmann::ordered_json>>;
        if (bytes.size() < readThreshold) co_return convert(parseText(text(bytes)));
        const auto held = handedToWorker(std::move(bytes));
        const auto convertApart = [held, convert] { // named: see detail::onOwnThread
            return detail::onOwnThread<Result>([held, convert]() mutable { return convert(parseTaken(*held)); });
        };
        co_return co_await oneAtATime(gate, convertApart);
    }

    // Runs the task made by `makeTask` once the tasks queued before it under `gate` have ended;
    // a failing task fails only its own caller.
    template <typename MakeTask>
    static auto oneAtATime(Gate gate, MakeTask makeTask) -> std::invoke_result_t<MakeTask&> {
        detail::GateTurn turn(gate);
        co_await turn.earlierTasksDone();
        co_return co_await makeTask();
    }

    // Whether tasks are queued or running under the gate.
    static bool hasQueue(Gate gate);

    // The text of bytes taken as UTF-8: the TextOf of answers that are UTF-8 by their format.
    static QString utf8Text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

    // The JSON of a text, read by ks::BoundedJson. Fails with UnreadableAnswer when it is not JSON
    // (carrying the parser's message), nests deeper than depthLimit or has an object of more than
    // ks::BoundedJson::memberLimit members.
    static nlohmann::ordered_json parseText(const QString& text);
    // The JSON of bytes taken as UTF-8, malformed sequences replaced; fails as parseText does.
    static nlohmann::ordered_json parseUtf8(const QByteArray& bytes);

private:
    // The bytes, shared by the copies of the work that takes them.
    static std::shared_ptr<QByteArray> handedToWorker(QByteArray bytes) {
        return std::make_shared<QByteArray>(std::move(bytes));
    }
    // parseUtf8 of the bytes, emptying them first, so that they are freed on the thread that
    // parses them.
    static nlohmann::ordered_json parseTaken(QByteArray& bytes);
};

} // namespace app

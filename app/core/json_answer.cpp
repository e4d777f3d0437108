#include "app/core/json_answer.h"

#include "ks_core/error.h"

#include <QHash>
#include <QThread>

#include <exception>

namespace app {
namespace {

// The tail of each gate's queue, while the gate has a task queued or running.
QHash<const void*, std::shared_ptr<detail::GateTail>>& lastTasks() {
    static QHash<const void*, std::shared_ptr<detail::GateTail>> tails;
    return tails;
}

// Starts the thread and resumes the awaiting coroutine on its own thread once the worker ended.
class ThreadFinished {
public:
    explicit ThreadFinished(QThread* thread) : thread_(thread) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        // Connected before the start, so that the end cannot be missed.
        QObject::connect(thread_, &QThread::finished, thread_, [waiting] { waiting.resume(); },
                         Qt::QueuedConnection);
        thread_->start();
    }
    void await_resume() const noexcept {}

private:
    QThread* thread_;
};

nlohmann::ordered_json parseJson(const QByteArray& utf8) {
    try {
        return nlohmann::ordered_json::parse(utf8.cbegin(), utf8.cend());
    } catch (const nlohmann::ordered_json::parse_error& failure) {
        QString reason = QString::fromUtf8(failure.what());
        const qsizetype tagEnd = reason.indexOf(QStringLiteral("] "));
        if (reason.startsWith(u'[') && tagEnd > 0) reason.remove(0, tagEnd + 2);
        throw ks::Error(QStringLiteral("The answer is not valid JSON: %1.").arg(reason));
    }
}

} // namespace

namespace detail {

QCoro::Task<void> runOnOwnThread(std::function<void()> work) {
    std::exception_ptr failure; // written by the worker only, read once it has ended
    QThread* thread = QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    co_await ThreadFinished(thread);
    thread->wait();
    thread->deleteLater(); // we are inside the delivery of its own signal
    if (failure) std::rethrow_exception(failure);
}

GateTurn::GateTurn(const void* gate) : gate_(gate), own_(std::make_shared<GateTail>()) {
    auto& tails = lastTasks();
    previous_ = tails.value(gate);
    tails.insert(gate, own_);
}

GateTurn::~GateTurn() {
    own_->done = true;
    auto& tails = lastTasks();
    const auto found = tails.constFind(gate_);
    if (found != tails.cend() && found.value() == own_) tails.erase(found);
    const auto waiting = std::move(own_->waiting);
    for (const auto& next : waiting) next.resume();
}

} // namespace detail

QCoro::Task<nlohmann::ordered_json> JsonAnswer::decode(QByteArray bytes, TextOf text, qsizetype threshold,
                                                       Gate gate) {
    if (bytes.size() < threshold) co_return parseText(text());
    const auto parseApart = [bytes] {
        return detail::onOwnThread<nlohmann::ordered_json>([bytes] { return parseUtf8(bytes); });
    };
    if (!gate) co_return co_await parseApart();
    co_return co_await oneAtATime(gate, parseApart);
}

bool JsonAnswer::hasQueue(Gate gate) {
    return lastTasks().contains(gate);
}

nlohmann::ordered_json JsonAnswer::parseText(const QString& text) {
    return parseJson(text.toUtf8());
}

nlohmann::ordered_json JsonAnswer::parseUtf8(const QByteArray& bytes) {
    // The round trip through UTF-16 replaces each malformed sequence with U+FFFD.
    return parseJson(QString::fromUtf8(bytes).toUtf8());
}

} // namespace app

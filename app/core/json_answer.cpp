/*
 * Large answers are parsed on a worker thread, one at a time for a given gate, and small ones in
 * place. The gate table keeps the last tail queued per gate: a new turn waits on the tail it finds
 * there and leaves its own for the next. The table and the tails have no lock, so turns must be
 * made and destroyed on one thread.
 */
#include "app/core/json_answer.h"

#include "app/core/unreadable_answer.h"
#include "ks_core/base/bounded_json.h"

#include <QHash>

#include <utility>

namespace app {
namespace {

// The tail of each gate's queue, while the gate has a task queued or running.
QHash<const void*, std::shared_ptr<detail::GateTail>>& lastTasks() {
    static QHash<const void*, std::shared_ptr<detail::GateTail>> tails;
    return tails;
}

nlohmann::ordered_json parseJson(const QByteArray& utf8) {
    try {
        return ks::BoundedJson::parse(utf8);
    } catch (const ks::UnreadableJson& failure) {
        throw UnreadableAnswer(failure.reason());
    }
}

} // namespace

namespace detail {

GateTurn::GateTurn(const void* gate) : gate_(gate), own_(std::make_shared<GateTail>()) {
    auto& tails = lastTasks();
    // Read before the insert below, or the turn would find its own tail here and wait for itself.
    previous_ = tails.value(gate);
    tails.insert(gate, own_);
}

GateTurn::~GateTurn() {
    own_->done = true;
    auto& tails = lastTasks();
    const auto found = tails.constFind(gate_);
    // With A and B queued, the table holds B's tail when A ends, so A must leave the entry alone.
    if (found != tails.cend() && found.value() == own_) tails.erase(found);
    // The resumed tasks run inside this loop, so the tail and the table are settled first.
    const auto waiting = std::move(own_->waiting);
    for (const auto& next : waiting) next.resume();
}

} // namespace detail

QCoro::Task<nlohmann::ordered_json> JsonAnswer::decode(QByteArray bytes, TextOf text, qsizetype threshold,
                                                       Gate gate) {
    // A small answer skips the gate and may finish before larger ones queued earlier.
    if (bytes.size() < threshold) co_return parseText(text(bytes));
    const auto held = handedToWorker(std::move(bytes));
    const auto parseApart = [held] {
        return detail::onOwnThread<nlohmann::ordered_json>([held] { return parseTaken(*held); });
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

nlohmann::ordered_json JsonAnswer::parseTaken(QByteArray& bytes) {
    const QByteArray taken = std::exchange(bytes, {});
    return parseUtf8(taken);
}

nlohmann::ordered_json JsonAnswer::parseUtf8(const QByteArray& bytes) {
    // The round trip through UTF-16 replaces each malformed sequence with U+FFFD.
    return parseJson(QString::fromUtf8(bytes).toUtf8());
}

} // namespace app

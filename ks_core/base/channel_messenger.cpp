/*
 * Passes method calls between the host and app ends of named channels, and their answers back.
 * send() queues each call on the messenger's event loop, deliver() then runs the handler of the
 * opposite end, and a ReplySink queues the answer in turn. So neither a handler nor an onReply
 * runs inside the send() that caused it.
 */
#include "ks_core/base/channel_messenger.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace ks {
namespace {

ChannelMessenger::End otherEnd(ChannelMessenger::End end) {
    return end == ChannelMessenger::End::host ? ChannelMessenger::End::app : ChannelMessenger::End::host;
}

// Where the answer of one delivered call goes. While the handler runs, a result that it let go
// unanswered is held back: a handler that then throws answers with its error instead.
struct ReplySink {
    // Turns null when the messenger is destroyed, so a late answer is discarded.
    QPointer<ChannelMessenger> messenger;
    ChannelMessenger::OnReply onReply;
    bool handlerRunning = true;
    bool answered = false;
    std::optional<MethodReply> heldBack;

    // Moves onReply away, so it serves one answer; deliver() checks answered before posting an
    // answer of its own.
    void post(MethodReply reply) {
        answered = true;
        if (!onReply || !messenger) return;
        QMetaObject::invokeMethod(
            messenger.data(),
            [onReply = std::move(onReply), reply = std::move(reply)]() mutable { onReply(std::move(reply)); },
            Qt::QueuedConnection);
    }
};

} // namespace

ChannelMessenger::ChannelMessenger(QObject* parent) : QObject(parent) {}

// An empty handler removes the entry, so later calls are answered with missingPlugin.
void ChannelMessenger::setHandler(const QString& channel, End end, Handler handler) {
    const auto key = std::make_pair(channel, int(end));
    if (handler)
        handlers_.insert(key, std::move(handler));
    else
        handlers_.remove(key);
}

bool ChannelMessenger::hasHandler(const QString& channel, End end) const {
    return handlers_.contains(std::make_pair(channel, int(end)));
}

void ChannelMessenger::send(const QString& channel, End from, MethodCall call, OnReply onReply) {
    QMetaObject::invokeMethod(
        this,
        [this, channel, to = otherEnd(from), call = std::move(call), onReply = std::move(onReply)]() mutable {
            deliver(channel, to, call, std::move(onReply));
        },
        Qt::QueuedConnection);
}

void ChannelMessenger::deliver(const QString& channel, End to, const MethodCall& call, OnReply onReply) {
    auto sink = std::make_shared<ReplySink>();
    sink->messenger = this;
    sink->onReply = std::move(onReply);
    // The result shares ownership of the sink, so a handler may keep it and answer after deliver()
    // has returned.
    MethodResult result([sink](MethodReply reply, bool dropped) {
        if (dropped && sink->handlerRunning)
            sink->heldBack = std::move(reply);
        else
            sink->post(std::move(reply));
    });

    const auto found = handlers_.constFind(std::make_pair(channel, int(to)));
    if (found != handlers_.cend()) {
        // A copy, so that the handler may replace itself while it runs.
        const Handler handler = found.value();
        try {
            handler(call, std::move(result));
        } catch (const std::exception& failure) {
            // An answer given before the throw stands. Otherwise the error is posted, which sets
            // answered and so keeps a held back reply from following it.
            if (!sink->answered) sink->post(MethodReply::error(QStringLiteral("error"), messageOf(failure)));
        } catch (...) {
            if (!sink->answered) sink->post(MethodReply::error(QStringLiteral("error"), QStringLiteral("The handler failed.")));
        }
    } else {
        // The lookup happens on delivery, so this also covers a handler removed after the call was
        // sent.
        sink->post(MethodReply::missingPlugin());
    }
    // From here on no exception can replace the answer, so a result dropped later is posted at
    // once.
    sink->handlerRunning = false;
    if (sink->heldBack && !sink->answered) sink->post(std::move(*sink->heldBack));
}

} // namespace ks

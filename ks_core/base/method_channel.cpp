/*
 * Sends calls from one end of a named channel and turns each awaited reply into a value or an
 * exception. An argument is checked before anything is sent. A call that nobody waits for goes out
 * with an empty reply callback, while an awaited one shares a PendingReply between its callback
 * and the suspended coroutine. The messenger can go before the channel does, so its pointer is
 * tested before use.
 */
#include "ks_core/base/method_channel.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace ks {
namespace {

void requireChannelValue(const QString& channel, const QString& method, const QVariant& arguments) {
    if (!isChannelValue(arguments))
        throw Error(QStringLiteral("The argument of \"%1\" cannot be sent on the channel \"%2\".").arg(method, channel));
}

// Completes when the reply of one call has arrived.
struct PendingReply {
    std::optional<MethodReply> reply;
    std::coroutine_handle<> waiter;
};

struct ReplyAwaiter {
    std::shared_ptr<PendingReply> pending;

    // True when the callback already ran during send: the coroutine then goes on without
    // suspending, and `waiter` stays null.
    bool await_ready() const noexcept { return pending->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { pending->waiter = waiter; }
    MethodReply await_resume() { return std::move(*pending->reply); }
};

} // namespace

MethodChannel::MethodChannel(ChannelMessenger* messenger, QString name, ChannelMessenger::End end)
    : messenger_(messenger), name_(std::move(name)), end_(end) {}

MethodChannel::~MethodChannel() {
    // A channel without a handler of its own leaves the messenger's entry for this name and end
    // alone.
    if (hasHandler_ && messenger_) messenger_->setHandler(name_, end_, {});
}

void MethodChannel::setMethodCallHandler(Handler handler) {
    // Read before the move below, after which `handler` can no longer be relied on.
    hasHandler_ = bool(handler);
    if (messenger_) messenger_->setHandler(name_, end_, std::move(handler));
}

void MethodChannel::invokeMethod(const QString& method, QVariant arguments) {
    requireChannelValue(name_, method, arguments);
    if (messenger_) messenger_->send(name_, end_, MethodCall{method, std::move(arguments)}, {});
}

QCoro::Task<QVariant> MethodChannel::call(QString method, QVariant arguments) {
    requireChannelValue(name_, method, arguments);
    if (!messenger_) throw MissingPlugin(name_, method);

    auto pending = std::make_shared<PendingReply>();
    messenger_->send(name_, end_, MethodCall{method, std::move(arguments)}, [pending](MethodReply reply) {
        pending->reply = std::move(reply);
        // The reply is stored first because resuming reads it at once. The handle is cleared
        // before the resume, so a repeated callback finds nothing to resume.
        if (pending->waiter) std::exchange(pending->waiter, {}).resume();
    });
    const QString channel = name_; // the channel may go while the call waits
    ReplyAwaiter awaiter{pending};
    MethodReply reply = co_await awaiter;
    switch (reply.kind) {
    case MethodReply::Kind::success:
        co_return std::move(reply.value);
    case MethodReply::Kind::error:
        throw MethodCallFailed(reply.code, reply.message, reply.details);
    case MethodReply::Kind::notImplemented:
        // Leaves the switch for the throw at the end. MissingPlugin derives from that exception,
        // so one catch of MethodNotImplemented takes both.
        break;
    case MethodReply::Kind::missingPlugin:
        throw MissingPlugin(channel, method);
    }
    throw MethodNotImplemented(channel, method);
}

} // namespace ks

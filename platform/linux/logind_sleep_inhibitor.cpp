/*
 * Asks the login manager over D-Bus for a sleep lock without waiting for the answer, and keeps the
 * descriptor that comes back. Taking and releasing both advance a counter in the shared state, and
 * the answer's handler stores its lock if its own number is still the newest. The handler holds a
 * share of that state, so an answer that comes after the object is gone still finds valid memory.
 */
#include "platform/linux/logind_sleep_inhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {

namespace {

constexpr int callTimeoutMs = 10'000;

} // namespace

std::unique_ptr<SleepInhibitor> SleepInhibitor::system() {
    return std::make_unique<LogindSleepInhibitor>(QDBusConnection::systemBus());
}

LogindSleepInhibitor::LogindSleepInhibitor(QDBusConnection bus) : bus_(std::move(bus)) {}

LogindSleepInhibitor::~LogindSleepInhibitor() = default;

void LogindSleepInhibitor::hold(std::function<void(const QString& why)> failed) {
    const quint64 ask = ++state_->asks;
    if (!bus_.isConnected()) {
        if (failed) failed(QStringLiteral("no connection to the system bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Kestrand") << QStringLiteral("Playing on a speaker")
         << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs));
    // The watcher has no parent and is its own context object, so it can outlive this one and has
    // to delete itself in the handler.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [state = state_, ask, failed = std::move(failed)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
                         if (reply.isError()) {
                             if (failed) failed(reply.error().message());
                             return;
                         }
                         // Hold, release, answer: ask is 1 and asks is 2, so the descriptor goes
                         // with the reply.
                         if (ask == state->asks) state->lock = reply.value();
                     });
}

void LogindSleepInhibitor::release() {
    ++state_->asks;
    state_->lock = QDBusUnixFileDescriptor();
}

} // namespace platform

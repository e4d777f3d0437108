#pragma once

#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/method_call.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace ks {

// One end of a named channel between the host program and the app. Each end sets its own handler
// for the calls that the other end makes; calls without a messenger behind them (the app running
// without the host) fail as "not implemented", and calls made with invokeMethod are not answered.
class MethodChannel {
public:
    using Handler = ChannelMessenger::Handler;

    MethodChannel(ChannelMessenger* messenger, QString name, ChannelMessenger::End end);
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const QString& name() const { return name_; }
    bool isConnected() const { return !messenger_.isNull(); }

    // Replaces this end's handler; an empty one removes it. The handler goes when the channel goes.
    void setMethodCallHandler(Handler handler);

    // Sends a call whose answer nobody waits for. Throws ks::Error when the argument is no value
    // the channel can carry.
    void invokeMethod(const QString& method, QVariant arguments = {});

    // Sends a call and completes with the value of its success; throws MethodNotImplemented when
    // the other end has no handler or does not know the method, MethodCallFailed when it answered
    // with an error, and ks::Error when the argument is no value the channel can carry.
    QCoro::Task<QVariant> call(QString method, QVariant arguments = {});

private:
    QPointer<ChannelMessenger> messenger_;
    QString name_;
    ChannelMessenger::End end_;
    bool hasHandler_ = false;
};

} // namespace ks

#pragma once

#include "ks_core/base/method_call.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace ks {

// Carries method calls between the two ends of named channels inside the process: the host
// program's end and the app's. A call is delivered to the handler that the other end has set for
// the channel when the call arrives, and its answer comes back the same way; both arrive later,
// on this object's thread, in the order in which they were sent. Arguments and answers are
// values, so each end gets its own copy.
class ChannelMessenger : public QObject {
    Q_OBJECT

public:
    enum class End { host, app };
    using Handler = std::function<void(const MethodCall& call, MethodResult result)>;
    using OnReply = std::function<void(MethodReply reply)>;

    explicit ChannelMessenger(QObject* parent = nullptr);

    // An empty handler removes the end's handler of the channel.
    void setHandler(const QString& channel, End end, Handler handler);
    bool hasHandler(const QString& channel, End end) const;

    // Sends the call from one end to the other. A call on a channel that the other end has no
    // handler for is answered "missing plug-in"; one that its handler lets go unanswered, "not
    // implemented"; one whose handler throws, with the error code "error". onReply may be empty.
    void send(const QString& channel, End from, MethodCall call, OnReply onReply);

private:
    void deliver(const QString& channel, End to, const MethodCall& call, OnReply onReply);

    QHash<std::pair<QString, int>, Handler> handlers_;
};

} // namespace ks

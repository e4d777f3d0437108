#pragma once

#include "ks_core/base/error.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace ks {

// One call on a channel: a method name and its argument, a value of the channel's codec
// (none, bool, 32- or 64-bit integer, double, text, bytes, a list of 32-bit floats, list or map of
// such values).
struct MethodCall {
    QString method;
    QVariant arguments;
};

// How the other end answered a call.
struct MethodReply {
    // missingPlugin: nobody has set a handler for the channel at all.
    enum class Kind { success, error, notImplemented, missingPlugin };

    Kind kind = Kind::notImplemented;
    QVariant value;   // of a success
    QString code;     // of an error
    QString message;  // of an error
    QVariant details; // of an error

    static MethodReply success(QVariant value = {});
    static MethodReply error(QString code, QString message, QVariant details = {});
    static MethodReply notImplemented();
    static MethodReply missingPlugin();
};

// A handler's means of answering one call, exactly once. A result that goes away unanswered
// answers "not implemented", so that a caller never waits for an answer that cannot come.
class MethodResult {
public:
    // `dropped` tells an answer given by going away unanswered from one the handler gave.
    using Deliver = std::function<void(MethodReply reply, bool dropped)>;

    explicit MethodResult(Deliver deliver);
    MethodResult(MethodResult&& other) noexcept;
    MethodResult& operator=(MethodResult&& other) noexcept;
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;
    ~MethodResult();

    void success(QVariant value = {});
    void error(const QString& code, const QString& message, QVariant details = {});
    void notImplemented();

    bool answered() const { return !deliver_; }

private:
    void answer(MethodReply reply, bool dropped = false);

    Deliver deliver_;
};

// Thrown by MethodChannel::call when the other end has no handler or does not know the method.
class MethodNotImplemented : public Error {
public:
    MethodNotImplemented(const QString& channel, const QString& method);

protected:
    MethodNotImplemented(const QString& channel, const QString& method, const QString& message);
};

// Thrown by MethodChannel::call when nobody answers the channel at all: no plug-in registered a
// handler for it, or the channel has no messenger behind it.
class MissingPlugin : public MethodNotImplemented {
public:
    MissingPlugin(const QString& channel, const QString& method);
};

// Thrown by MethodChannel::call when the other end answered with an error.
class MethodCallFailed : public Error {
public:
    MethodCallFailed(QString code, const QString& message, QVariant details);

    QString code() const { return code_; }
    QVariant details() const { return details_; }

private:
    QString code_;
    QVariant details_;
};

// Whether the channel's codec can carry the value.
bool isChannelValue(const QVariant& value);

} // namespace ks

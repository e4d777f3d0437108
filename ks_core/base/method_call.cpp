/*
 * Makes the replies to method calls and keeps each call to one answer. A MethodResult holds the
 * function that delivers the answer; success(), error() and notImplemented() all go through
 * answer(), which uses that function up. A result destroyed or overwritten while it still holds
 * the function answers "not implemented" itself.
 */
#include "ks_core/base/method_call.h"

#include <QMetaType>

namespace ks {

MethodReply MethodReply::success(QVariant value) {
    MethodReply reply;
    reply.kind = Kind::success;
    reply.value = std::move(value);
    return reply;
}

MethodReply MethodReply::error(QString code, QString message, QVariant details) {
    MethodReply reply;
    reply.kind = Kind::error;
    reply.code = std::move(code);
    reply.message = std::move(message);
    reply.details = std::move(details);
    return reply;
}

MethodReply MethodReply::notImplemented() { return MethodReply{}; }

MethodReply MethodReply::missingPlugin() {
    MethodReply reply;
    reply.kind = Kind::missingPlugin;
    return reply;
}

MethodResult::MethodResult(Deliver deliver) : deliver_(std::move(deliver)) {}

// A moved-from std::function may still hold its target, so the source is emptied explicitly;
// otherwise both objects could answer the same call.
MethodResult::MethodResult(MethodResult&& other) noexcept : deliver_(std::exchange(other.deliver_, {})) {}

MethodResult& MethodResult::operator=(MethodResult&& other) noexcept {
    if (this != &other) {
        // The call held so far would lose its answer once deliver_ is replaced.
        if (deliver_) answer(MethodReply::notImplemented(), true);
        deliver_ = std::exchange(other.deliver_, {});
    }
    return *this;
}

MethodResult::~MethodResult() {
    if (deliver_) answer(MethodReply::notImplemented(), true);
}

void MethodResult::success(QVariant value) { answer(MethodReply::success(std::move(value))); }

void MethodResult::error(const QString& code, const QString& message, QVariant details) {
    answer(MethodReply::error(code, message, std::move(details)));
}

void MethodResult::notImplemented() { answer(MethodReply::notImplemented()); }

void MethodResult::answer(MethodReply reply, bool dropped) {
    // A second answer is a mistake of the handler; the first one stands.
    if (!deliver_) return;
    // Emptied before the call, so that a second answer given from inside deliver finds nothing to
    // send; no member is touched afterwards, so deliver may destroy this object.
    auto deliver = std::exchange(deliver_, {});
    deliver(std::move(reply), dropped);
}

MethodNotImplemented::MethodNotImplemented(const QString& channel, const QString& method)
    : Error(QStringLiteral("The channel \"%1\" has no handler for \"%2\".").arg(channel, method)) {}

MethodNotImplemented::MethodNotImplemented(const QString&, const QString&, const QString& message) : Error(message) {}

MissingPlugin::MissingPlugin(const QString& channel, const QString& method)
    : MethodNotImplemented(channel, method,
                           QStringLiteral("No plug-in answers the channel \"%1\" (\"%2\").").arg(channel, method)) {}

// The base is built before code_ takes the string, so code can still be read for the sentence:
// code "error" with an empty message gives "The call failed (error)."
MethodCallFailed::MethodCallFailed(QString code, const QString& message, QVariant details)
    : Error(message.isEmpty() ? QStringLiteral("The call failed (%1).").arg(code) : message),
      code_(std::move(code)), details_(std::move(details)) {}

// Lists and maps are checked at every depth: one QDate deep inside a map fails the whole value.
bool isChannelValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant& item : value.toList())
            if (!isChannelValue(item)) return false;
        return true;
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!isChannelValue(it.value())) return false;
        return true;
    }
    // The type id of QList<float> is given out at run time, so it cannot be a case label.
    default:
        // Sample blocks go as one list of 32-bit floats, not as a list of variants.
        return value.typeId() == qMetaTypeId<QList<float>>();
    }
}

} // namespace ks

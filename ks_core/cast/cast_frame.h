#pragma once

#include "ks_core/base/error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace ks {

// The Cast channel's names.
namespace castchannel {
inline const QString sender = QStringLiteral("sender-0");
inline const QString platform = QStringLiteral("receiver-0");
inline const QString connection = QStringLiteral("urn:x-cast:com.google.cast.tp.connection");
inline const QString heartbeat = QStringLiteral("urn:x-cast:com.google.cast.tp.heartbeat");
inline const QString receiver = QStringLiteral("urn:x-cast:com.google.cast.receiver");
inline const QString media = QStringLiteral("urn:x-cast:com.google.cast.media");
inline const QString mediaReceiverApp = QStringLiteral("CC1AD845");
} // namespace castchannel

// One frame of the Cast channel: a 4-byte big-endian length, then the protocol-buffer message from
// "sender-0" to `destination` on `space` carrying the payload as compact JSON text.
QByteArray castFrame(const QString& destination, const QString& space, const nlohmann::ordered_json& payload);

// A message received on the Cast channel.
struct CastMessage {
    QString space;
    nlohmann::json payload;
    QString source;
};

// A message declared longer than a device may send: the connection cannot be trusted further.
class CastFrameTooLong : public Error {
public:
    using Error::Error;
};

// Cuts received bytes into messages; bytes of a frame not yet complete stay buffered. Messages
// that are malformed or whose payload is not a JSON object are dropped.
class CastFrameReader {
public:
    static constexpr quint32 maxMessageBytes = 64 * 1024;

    // The whole messages received so far. Throws CastFrameTooLong for a declared length above
    // 64 KiB, without waiting for its bytes.
    QList<CastMessage> add(const QByteArray& bytes);

private:
    QByteArray buffer_;
};

} // namespace ks

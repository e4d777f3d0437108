#pragma once

// A Cast device on 127.0.0.1: a TLS server with a throw-away self-signed certificate that reads
// the sender's frames and answers as its script says. Frames it sends are written here by hand,
// apart from the code under test.

#include "ks_core/cast/cast_frame.h"

#include <QByteArray>
#include <QList>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

namespace kstest {

class FakeCastDevice {
public:
    // Reacts to one message from the sender; `device` answers through `say`.
    using Script = std::function<void(FakeCastDevice& device, const ks::CastMessage& message)>;

    explicit FakeCastDevice(Script script = {});
    ~FakeCastDevice();

    quint16 port() const { return server_.serverPort(); }

    // One frame from `source` on `space` with the payload text as it stands.
    static QByteArray frame(const QString& source, const QString& destination, const QString& space,
                            const QByteArray& payload);
    void say(const QString& source, const QString& space, const nlohmann::json& payload);
    void sayRaw(const QByteArray& bytes);
    // Sends the bytes in two writes some milliseconds apart.
    void sayInTwo(const QByteArray& bytes, int splitAt);
    void hangUp();

    bool connected() const { return peer_ && peer_->state() == QAbstractSocket::ConnectedState; }
    int connections() const { return connections_; }
    // Everything heard, in order.
    QList<ks::CastMessage> heard;
    // The messages heard of one type.
    QList<ks::CastMessage> heardOfType(const QString& type) const;

    Script script;

private:
    QSslServer server_;
    QSslSocket* peer_ = nullptr;
    ks::CastFrameReader reader_;
    int connections_ = 0;
};

// The request id of a message, 0 when it has none.
qint64 requestIdOf(const ks::CastMessage& message);
QString typeOf(const ks::CastMessage& message);

} // namespace kstest

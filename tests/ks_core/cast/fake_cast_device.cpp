#include "tests/ks_core/cast/fake_cast_device.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

namespace kstest {
namespace {

struct DeviceIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

const DeviceIdentity& identity() {
    static const DeviceIdentity made = [] {
        QTemporaryDir folder;
        const QString key = folder.filePath(QStringLiteral("key.pem"));
        const QString certificate = folder.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=Fake Cast Device"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
        if (!openssl.waitForFinished(20'000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the fake device's certificate");
        QFile keyFile(key);
        QFile certificateFile(certificate);
        if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
            throw std::runtime_error("the fake device's certificate could not be read");
        return DeviceIdentity{QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec)};
    }();
    return made;
}

void putVarint(QByteArray& out, quint64 value) {
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
}

void putField(QByteArray& out, char key, const QByteArray& bytes) {
    out.append(key);
    putVarint(out, static_cast<quint64>(bytes.size()));
    out.append(bytes);
}

} // namespace

FakeCastDevice::FakeCastDevice(Script given) : script(std::move(given)) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity().certificate);
    configuration.setPrivateKey(identity().key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        if (!socket) return;
        ++connections_;
        peer_ = socket;
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            const QList<ks::CastMessage> messages = reader_.add(socket->readAll());
            for (const ks::CastMessage& message : messages) {
                heard.append(message);
                if (script) script(*this, message);
            }
        });
    });
    if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("the fake Cast device could not listen");
}

FakeCastDevice::~FakeCastDevice() {
    if (peer_) peer_->abort();
}

QByteArray FakeCastDevice::frame(const QString& source, const QString& destination, const QString& space,
                                 const QByteArray& payload) {
    QByteArray message("\x08\x00", 2);
    putField(message, 0x12, source.toUtf8());
    putField(message, 0x1A, destination.toUtf8());
    putField(message, 0x22, space.toUtf8());
    message.append("\x28\x00", 2);
    putField(message, 0x32, payload);
    const auto length = static_cast<quint32>(message.size());
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>(length >> shift));
    return out + message;
}

void FakeCastDevice::say(const QString& source, const QString& space, const nlohmann::json& payload) {
    sayRaw(frame(source, QStringLiteral("sender-0"), space, QByteArray::fromStdString(payload.dump())));
}

void FakeCastDevice::sayRaw(const QByteArray& bytes) {
    if (peer_) {
        peer_->write(bytes);
        peer_->flush();
    }
}

void FakeCastDevice::sayInTwo(const QByteArray& bytes, int splitAt) {
    sayRaw(bytes.left(splitAt));
    const QByteArray rest = bytes.mid(splitAt);
    QTimer::singleShot(60, &server_, [this, rest] { sayRaw(rest); });
}

void FakeCastDevice::hangUp() {
    if (peer_) peer_->disconnectFromHost();
}

QList<ks::CastMessage> FakeCastDevice::heardOfType(const QString& type) const {
    QList<ks::CastMessage> found;
    for (const ks::CastMessage& message : heard)
        if (typeOf(message) == type) found.append(message);
    return found;
}

qint64 requestIdOf(const ks::CastMessage& message) {
    const auto id = message.payload.find("requestId");
    return id != message.payload.end() && id->is_number_integer() ? id->get<qint64>() : 0;
}

QString typeOf(const ks::CastMessage& message) {
    const auto type = message.payload.find("type");
    return type != message.payload.end() && type->is_string() ? QString::fromStdString(type->get<std::string>())
                                                             : QString();
}

} // namespace kstest

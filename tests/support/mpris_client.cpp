/*
 * Acts as a remote control for a media player on D-Bus: it reads and sets properties, calls
 * methods and records the player's signals. Requests pass through wait(), which keeps the event
 * loop turning until the answer or a timeout. The constructor subscribes to the signals, whose
 * slots append to `changes` and `seeks`, so these fill only while events are processed.
 */
#include "tests/support/mpris_client.h"

#include "tests/support/task_runner.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <atomic>
#include <memory>

namespace kstest {
namespace {

const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Qt hands back the existing connection when a name is used again, so each client needs its own;
// otherwise one client's destructor would disconnect another.
QString nextConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("kstest-mpris-client-%1").arg(++count);
}

// A D-Bus map (a{sv}) as it arrives inside a variant.
QVariantMap mapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

} // namespace

MprisClient::MprisClient(const QString& busAddress, QString playerName)
    : name_(std::move(playerName)), connection_(QDBusConnection::connectToBus(busAddress, nextConnectionName())) {
    connection_.connect(name_, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                        this, SLOT(onPropertiesChanged(QDBusMessage)));
    connection_.connect(name_, path, player, QStringLiteral("Seeked"), this, SLOT(onSeeked(qlonglong)));
}

MprisClient::~MprisClient() { QDBusConnection::disconnectFromBus(connection_.name()); }

QDBusMessage MprisClient::wait(const QDBusMessage& message) {
    // The player may live in this very process: the answer is awaited with the event loop running.
    QDBusPendingCall pending = connection_.asyncCall(message, 5000);
    // Waits a second longer than the call's own 5 s limit, so a silent player normally shows up as
    // an error reply from D-Bus.
    runUntil([&] { return pending.isFinished(); }, std::chrono::seconds(6));
    pending.waitForFinished();
    return pending.reply();
}

QVariant MprisClient::property(const QString& name, const QString& interface) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(name_, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = wait(get);
    // An error and an empty reply both give an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString MprisClient::setProperty(const QString& name, const QVariant& value) {
    QDBusMessage set =
        QDBusMessage::createMethodCall(name_, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Set expects its value as a D-Bus variant; unwrapped, the message would have another
    // signature.
    set << player << name << QVariant::fromValue(QDBusVariant(value));
    const QDBusMessage reply = wait(set);
    if (reply.type() == QDBusMessage::ReplyMessage) return {};
    // An empty string means success, so a failure without a message still needs a text.
    return reply.errorMessage().isEmpty() ? QStringLiteral("no answer") : reply.errorMessage();
}

QVariantMap MprisClient::metadata() { return mapOf(property(QStringLiteral("Metadata"))); }

QString MprisClient::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(name_, path, player, method);
    message.setArguments(arguments);
    const QDBusMessage reply = wait(message);
    if (reply.type() == QDBusMessage::ReplyMessage) return {};
    return reply.errorMessage().isEmpty() ? QStringLiteral("no answer") : reply.errorMessage();
}

void MprisClient::onPropertiesChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // The first argument names the interface whose properties changed; those of other interfaces
    // are dropped.
    if (arguments.size() < 2 || arguments[0].toString() != player) return;
    QVariantMap changed = mapOf(arguments[1]);
    // Metadata is a map within the map and may still be packed after the outer one is read, so it
    // is unpacked here for lookups by key.
    for (auto it = changed.begin(); it != changed.end(); ++it)
        if (it.key() == QLatin1String("Metadata")) it.value() = mapOf(it.value());
    changes.append(changed);
}

void MprisClient::onSeeked(qlonglong position) { seeks.append(position); }

} // namespace kstest

/*
 * Puts a status-notifier watcher on a bus and lets a test question the first item that registers.
 * The constructor connects, exports the object and claims the name, and a step that fails leaves
 * its reason in failure_. Registration fills items_ and fixes the item's address, which
 * itemProperty, itemToolTip and callItem need before they can reach it.
 */
#include "tests/host/status_notifier_watcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

namespace kstest {
namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// Bounds each blocking call, so an item that hangs holds the test for at most five seconds per
// call.
constexpr int callLimitMs = 5000;

} // namespace

StatusNotifierWatcher::StatusNotifierWatcher(const QString& busAddress)
    : connection_(QDBusConnection::connectToBus(busAddress, QStringLiteral("kstest-status-notifier-watcher"))) {
    if (!connection_.isConnected()) {
        failure_ = QStringLiteral("no connection to the bus: ") + connection_.lastError().message();
        return;
    }
    if (!connection_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                        QDBusConnection::ExportAllProperties)) {
        failure_ = QStringLiteral("the watcher object could not be registered");
        return;
    }
    // Claimed last, because clients may call as soon as the name appears and the object must
    // already be there.
    if (!connection_.registerService(watcherName)) failure_ = QStringLiteral("the watcher's name is taken");
}

StatusNotifierWatcher::~StatusNotifierWatcher() {
    connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    connection_.unregisterService(watcherName);
    // QtDBus keeps connections by name, and connecting again under a name in use returns the old
    // one. Without this, a later watcher could end up on an earlier bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("kstest-status-notifier-watcher"));
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service) {
    // An item names its bus name or its object path; with a path, the bus name is the sender's.
    const QString sender = calledFromDBus() ? message().service() : QString();
    // For example, "/Tray" sent by ":1.7" is recorded as ":1.7/Tray", while the plain name ":1.7"
    // becomes ":1.7/StatusNotifierItem".
    const bool isPath = service.startsWith(u'/');
    const QString busName = isPath ? sender : service;
    const QString path = isPath ? service : QStringLiteral("/StatusNotifierItem");
    const QString item = busName + path;
    // Registering again adds no second entry, but the signal below is still sent.
    if (!items_.contains(item)) items_.append(item);
    if (itemService_.isEmpty()) {
        itemService_ = busName;
        itemPath_ = path;
    }
    Q_EMIT StatusNotifierItemRegistered(item);
}

// Accepted without effect, since hostRegistered reports a host from the start.
void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) {}

QVariant StatusNotifierWatcher::itemProperty(const QString& name) {
    if (itemService_.isEmpty()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(itemService_, itemPath_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << itemInterface << name;
    const QDBusMessage reply = connection_.call(call, QDBus::Block, callLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Get wraps its result in a D-Bus variant, which is unwrapped here to the plain value.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString StatusNotifierWatcher::itemToolTip() {
    const QVariant value = itemProperty(QStringLiteral("ToolTip"));
    // QtDBus hands over a structure it has no registered type for as an undecoded argument.
    // Without an item or a reply the value is invalid and the result stays empty.
    if (!value.canConvert<QDBusArgument>()) return {};
    // (icon name, icon pixmaps a(iiay), title, text)
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString iconName, title, text;
    argument.beginStructure();
    argument >> iconName;
    // The argument can only be read in order, so the pixmaps are read and dropped to get to the
    // title and text behind them.
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> text;
    argument.endStructure();
    return title + u'\n' + text;
}

QString StatusNotifierWatcher::callItem(const QString& method, int x, int y) {
    if (itemService_.isEmpty()) return QStringLiteral("no item registered");
    QDBusMessage call = QDBusMessage::createMethodCall(itemService_, itemPath_, itemInterface, method);
    call << x << y;
    const QDBusMessage reply = connection_.call(call, QDBus::Block, callLimitMs);
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
}

} // namespace kstest

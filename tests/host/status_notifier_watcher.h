#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kstest {

// A notification area as a desktop panel offers it on the session bus: the status-notifier
// watcher with a host registered, which records the items that register with it. It lives on a
// connection of its own to the bus at the address, and answers while the test's event loop runs.
class StatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit StatusNotifierWatcher(const QString& busAddress);
    ~StatusNotifierWatcher() override;

    // Empty when the watcher owns its name on the bus, else why not.
    QString failure() const { return failure_; }
    QStringList registeredItems() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // The bus name and object path of the first item that registered; empty before one did.
    QString itemService() const { return itemService_; }
    QString itemPath() const { return itemPath_; }

    // A property of the item's org.kde.StatusNotifierItem interface; invalid when the call fails.
    QVariant itemProperty(const QString& name);
    // The title and the text of the item's ToolTip, joined by a new line.
    QString itemToolTip();
    // Calls a method of the item with the pointer position; empty when it answered, else why not.
    QString callItem(const QString& method, int x, int y);

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection connection_;
    QString failure_;
    QStringList items_;
    QString itemService_;
    QString itemPath_;
};

} // namespace kstest

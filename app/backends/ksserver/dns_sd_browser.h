#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// One service instance as DNS-SD describes it.
struct DnsSdService {
    QString name;                    // the instance name, "Den" of "Den._ksserver._tcp.local"
    std::optional<QString> hostName; // the target of its SRV record
    QStringList hostAddresses;       // IPv4 ones first, as they arrived
    int port = 0;
    // TXT attributes by key, lower-cased (DNS-SD keys ignore case; the first of a key counts).
    // A key without "=" has an empty value.
    QHash<QString, QString> attributes;

    friend bool operator==(const DnsSdService&, const DnsSdService&) = default;
};

// Browses the local network for the instances of one service type. A found instance is only a
// name; `resolve` asks for its host, port and attributes, which arrive as `resolved` and, when
// they change later, `updated`. `lost` tells an instance that said goodbye or was not heard of
// for as long as it said it would last.
class DnsSdBrowser : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts browsing; fails with a ks::Error when it cannot.
    virtual QCoro::Task<void> start() = 0;
    virtual void resolve(const QString& serviceName) = 0;
    // Ends browsing; no signal follows.
    virtual void stop() = 0;

Q_SIGNALS:
    void found(const app::DnsSdService& service);
    void resolved(const app::DnsSdService& service);
    void updated(const app::DnsSdService& service);
    void lost(const QString& serviceName);
};

} // namespace app

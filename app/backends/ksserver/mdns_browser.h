#pragma once

#include "app/backends/ksserver/dns_sd_browser.h"
#include "ks_core/base/clock.h"
#include "ks_core/cast/multicast_route.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace app {

// A DNS-SD browser of its own over multicast DNS: it asks for the instances of a service type
// on every IPv4 interface (again after 1 s, then at doubling pauses up to 5 minutes), hears what
// responders announce on the mDNS port, and follows each instance's records until it says
// goodbye or outlives the time its records gave.
class MdnsBrowser : public DnsSdBrowser {
    Q_OBJECT

public:
    static constexpr qint64 firstRequeryMs = 1'000;
    static constexpr qint64 longestRequeryMs = 300'000;
    // How long a resolved instance waits for its host's address before it is told with its host name.
    static constexpr qint64 addressWaitMs = 1'500;

    // `serviceType`: "_ksserver._tcp"; the domain is "local".
    explicit MdnsBrowser(QString serviceType, ks::MulticastRoute route = ks::MulticastRoute::mdns(),
                         ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~MdnsBrowser() override;

    QCoro::Task<void> start() override;
    void resolve(const QString& serviceName) override;
    void stop() override;

    enum RecordType : quint16 { aRecord = 1, ptrRecord = 12, txtRecord = 16, aaaaRecord = 28, srvRecord = 33 };
    // A query packet with one question per (name as labels, type), class IN.
    static QByteArray query(const QList<QPair<QStringList, RecordType>>& questions);
    // Takes one packet as it arrived; queries and malformed packets change nothing.
    void take(const QByteArray& packet);

private:
    struct Instance {
        QString name;
        bool announced = false; // a PTR record named it
        qint64 expiresMs = 0;   // when its PTR record runs out
        bool wanted = false;    // resolve was asked
        bool told = false;      // resolved was sent
        std::optional<QString> host;
        int port = 0;
        QHash<QString, QString> attributes;
        bool addressAsked = false;
        bool addressWaitOver = false;
        std::unique_ptr<ks::ClockTimer> addressWait;
        DnsSdService last;
    };

    Instance* instanceOf(const QStringList& labels, bool make);
    void tell(Instance& instance);
    void send(const QByteArray& packet);
    void requery();
    void sweep();
    void scheduleSweep();
    void readFrom(QUdpSocket* socket);

    QString serviceType_;
    QStringList serviceLabels_;
    ks::MulticastRoute route_;
    ks::Clock& clock_;
    std::vector<std::unique_ptr<QUdpSocket>> querySockets_;
    std::unique_ptr<QUdpSocket> listener_;
    QHash<QString, std::shared_ptr<Instance>> instances_; // by lower-cased instance name
    QHash<QString, QStringList> addresses_;               // by lower-cased host name
    std::unique_ptr<ks::ClockTimer> requeryTimer_;
    std::unique_ptr<ks::ClockTimer> sweepTimer_;
    qint64 requeryMs_ = firstRequeryMs;
    bool running_ = false;
};

} // namespace app

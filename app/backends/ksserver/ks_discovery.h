#pragma once

#include "app/backends/ksserver/dns_sd_browser.h"
#include "app/backends/ksserver/ks_found.h"
#include "app/state/insertion_map.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// The KS Servers on the local network, found by DNS-SD under "_ksserver._tcp" with the key each
// one announces. Lives as long as the dialog that lists them; `changed` tells every change.
class KsDiscovery : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceType = "_ksserver._tcp";
    using MakeBrowser = std::function<std::unique_ptr<DnsSdBrowser>()>;

    // An empty store that does not browse yet. `makeBrowser`: the mDNS browser unless a test
    // gives its own.
    explicit KsDiscovery(MakeBrowser makeBrowser = {}, QObject* parent = nullptr);
    ~KsDiscovery() override;

    // Starts browsing; returns once browsing has started or failed (a failure is only logged).
    QCoro::Task<void> start();
    // The servers sorted by name without regard to case.
    QList<KsFound> found() const;
    void put(const QString& serviceName, const KsFound& server);
    void lose(const QString& serviceName);
    void dispose();
    bool disposed() const { return disposed_; }

    // The server a resolved service describes, or none without a host or a port.
    static std::optional<KsFound> fromService(const DnsSdService& service);

Q_SIGNALS:
    void changed();

private:
    MakeBrowser makeBrowser_;
    std::unique_ptr<DnsSdBrowser> browser_;
    InsertionMap<QString, KsFound> found_;
    bool disposed_ = false;
};

} // namespace app

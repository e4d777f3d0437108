/*
 * Keeps a live list of the servers that announce themselves on the local network. A service the
 * browser finds is sent back to it to be resolved; once resolved or updated it passes through
 * fromService into put, and a lost one goes to lose. Entries are keyed by service name, not by the
 * display name. Disposing is final: start, put and lose do nothing afterwards.
 */
#include "app/backends/ksserver/ks_discovery.h"

#include "app/backends/ksserver/ks_pair_link.h"
#include "app/backends/ksserver/mdns_browser.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <algorithm>

namespace app {

KsDiscovery::KsDiscovery(MakeBrowser makeBrowser, QObject* parent)
    : QObject(parent), makeBrowser_(std::move(makeBrowser)) {
    if (!makeBrowser_)
        makeBrowser_ = [] { return std::make_unique<MdnsBrowser>(QString::fromLatin1(serviceType)); };
}

KsDiscovery::~KsDiscovery() { dispose(); }

QCoro::Task<void> KsDiscovery::start() {
    // A held browser marks browsing as started, so a second call returns at once. A failure clears
    // it, and start may then be called again.
    if (disposed_ || browser_) co_return;
    // This object may be destroyed while start() is suspended; the guarded pointer lets the
    // handler below find out before touching any member.
    QPointer<KsDiscovery> self(this);
    try {
        browser_ = makeBrowser_();
        DnsSdBrowser* browser = browser_.get();
        connect(browser, &DnsSdBrowser::found, this, [browser](const DnsSdService& service) { browser->resolve(service.name); });
        const auto take = [this](const DnsSdService& service) {
            // A service without a usable host or port is passed over, and an entry already held
            // under its name stays.
            if (const auto server = fromService(service)) put(service.name, *server);
        };
        connect(browser, &DnsSdBrowser::resolved, this, take);
        connect(browser, &DnsSdBrowser::updated, this, take);
        connect(browser, &DnsSdBrowser::lost, this, [this](const QString& name) { lose(name); });
        co_await browser->start();
    } catch (...) {
        ks::debugLog(QStringLiteral("KS Server discovery: ") + ks::messageOf(std::current_exception()));
        if (self && self->browser_) {
            self->browser_->disconnect(self);
            self->browser_.reset();
        }
    }
}

QList<KsFound> KsDiscovery::found() const {
    QList<KsFound> list;
    for (const auto& [name, server] : found_) list.append(server);
    // Names equal but for case keep the order they have in the map, so the list does not jump
    // between calls.
    std::stable_sort(list.begin(), list.end(),
                     [](const KsFound& a, const KsFound& b) { return a.name.toLower() < b.name.toLower(); });
    return list;
}

void KsDiscovery::put(const QString& serviceName, const KsFound& server) {
    if (disposed_) return;
    const auto it = found_.find(serviceName);
    // Browsers may report the same service repeatedly; an equal entry raises no signal.
    if (it != found_.end() && it->second == server) return;
    found_[serviceName] = server;
    Q_EMIT changed();
}

void KsDiscovery::lose(const QString& serviceName) {
    if (disposed_) return;
    if (found_.erase(serviceName) == 0) return;
    Q_EMIT changed();
}

void KsDiscovery::dispose() {
    if (disposed_) return;
    // Set before the browser is stopped, so a late report can no longer change the list.
    disposed_ = true;
    if (!browser_) return;
    browser_->disconnect(this);
    try {
        browser_->stop();
    } catch (...) {
        // Nothing is left to browse either way.
    }
    browser_.reset();
}

std::optional<KsFound> KsDiscovery::fromService(const DnsSdService& service) {
    QString host;
    // An address without a colon is taken as IPv4 and preferred wherever it stands in the list;
    // then comes the first address, and last the host name.
    const auto ipv4 = std::find_if(service.hostAddresses.begin(), service.hostAddresses.end(),
                                   [](const QString& address) { return !address.contains(u':'); });
    if (ipv4 != service.hostAddresses.end())
        host = *ipv4;
    else if (!service.hostAddresses.isEmpty())
        host = service.hostAddresses.first();
    else
        host = service.hostName.value_or(QString());
    if (host.isEmpty() || service.port <= 0) return std::nullopt;
    // An IPv6 host needs brackets to keep its colons apart from the port's. A host name loses its
    // closing root dot: "nas.local." with port 8080 gives "nas.local:8080".
    if (host.contains(u':'))
        host = u'[' + host + u']';
    else if (host.endsWith(u'.'))
        host.chop(1);
    // A host of "." alone is empty by now.
    if (host.isEmpty()) return std::nullopt;

    KsFound server;
    const QString id = service.attributes.value(QStringLiteral("id")).toLower();
    // An announced id that is not a key is dropped, but the server is still listed.
    if (isKsServerKey(id)) server.id = id;
    const QString name = service.attributes.value(QStringLiteral("name"));
    server.name = name.trimmed().isEmpty() ? service.name : name;
    server.address = host + u':' + QString::number(service.port);
    return server;
}

} // namespace app

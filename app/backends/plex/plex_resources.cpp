#include "app/backends/plex/plex_resources.h"

#include "app/core/json_answer.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/shares/lan_host.h"

#include <QNetworkReply>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void listingFails(const char* what) {
    throw ks::Error(QStringLiteral("The Plex account service listed a server without %1.").arg(QLatin1String(what)));
}

bool flagAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

int rankOf(const PlexConnection& connection) {
    if (connection.local) return 0;
    return connection.relay ? 2 : 1;
}

// The state of one connection choice, shared by its probes; it completes once.
struct Choice {
    QList<int> unfinishedPerRank{0, 0, 0};
    int unfinished = 0;
    std::optional<PlexConnection> best;
    bool made = false;
    std::coroutine_handle<> waiter;

    void settle() {
        if (made) return;
        bool done = unfinished == 0;
        if (best && !done) {
            done = true;
            for (int rank = 0; rank < rankOf(*best); ++rank)
                if (unfinishedPerRank[rank] > 0) done = false;
        }
        if (!done) return;
        made = true;
        if (waiter) std::exchange(waiter, nullptr).resume();
    }

    auto made_() {
        struct Awaiter {
            Choice* choice;
            bool await_ready() const noexcept { return choice->made; }
            void await_suspend(std::coroutine_handle<> handle) { choice->waiter = handle; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
};

} // namespace

PlexResources::PlexResources(PlexIdentity identity, PlexAccountSites sites, ks::Clock& clock)
    : identity_(std::move(identity)), sites_(std::move(sites)), clock_(clock) {}

bool PlexResources::mayCarryToken(const QUrl& address) {
    return address.scheme() == QLatin1String("https") || ks::isOnHomeNetwork(address);
}

QCoro::Task<QList<PlexServer>> PlexResources::servers(QString accountToken) {
    const QUrl url = sites_.service.resolved(QUrl(QStringLiteral("/api/v2/resources?includeHttps=1&includeRelay=1&includeIPv6=0")));
    const plex::Answer answer = co_await plex::send(network_, "GET", url, identity_.headers(accountToken));
    if (answer.status != 200) throw ks::Error(QStringLiteral("resources failed (%1)").arg(answer.status));
    const Json body = JsonAnswer::parseUtf8(answer.body);
    if (!body.is_array()) throw ks::Error(QStringLiteral("The Plex account service listed its servers in an unexpected form."));
    QList<PlexServer> servers;
    for (const Json& resource : body) {
        if (!resource.is_object()) continue;
        const auto provides = resource.find("provides");
        const QString providesText = provides != resource.end() && provides->is_string()
                                         ? QString::fromStdString(provides->get<std::string>())
                                         : QString();
        if (!providesText.split(QLatin1Char(',')).contains(QLatin1String("server"))) continue;
        PlexServer server;
        const auto name = resource.find("name");
        server.name = name != resource.end() && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                                                  : QStringLiteral("Unnamed server");
        const auto id = resource.find("clientIdentifier");
        if (id == resource.end() || !id->is_string()) listingFails("an identifier");
        server.clientIdentifier = QString::fromStdString(id->get<std::string>());
        const auto token = resource.find("accessToken");
        server.accessToken = token != resource.end() && token->is_string()
                                 ? QString::fromStdString(token->get<std::string>())
                                 : accountToken;
        server.owned = flagAt(resource, "owned");
        const auto connections = resource.find("connections");
        if (connections != resource.end() && connections->is_array()) {
            for (const Json& entry : *connections) {
                const auto uri = entry.is_object() ? entry.find("uri") : entry.end();
                if (!entry.is_object() || uri == entry.end() || !uri->is_string()) listingFails("an address");
                const QUrl address(QString::fromStdString(uri->get<std::string>()), QUrl::StrictMode);
                if (!address.isValid() || address.host().isEmpty()) listingFails("a valid address");
                server.connections.append(PlexConnection{address, flagAt(entry, "local"), flagAt(entry, "relay")});
            }
        }
        servers.append(std::move(server));
    }
    co_return servers;
}

QCoro::Task<std::optional<PlexConnection>> PlexResources::pickConnection(PlexServer server) {
    if (server.connections.isEmpty()) co_return std::nullopt;
    auto choice = std::make_shared<Choice>();
    QList<PlexConnection> asked;
    for (const PlexConnection& connection : server.connections) {
        if (!mayCarryToken(connection.uri)) {
            ks::debugLog(QStringLiteral("plex: %1 is not asked: the token would travel unencrypted off the local network")
                             .arg(plex::hostOf(connection.uri)));
            continue;
        }
        asked.append(connection);
        ++choice->unfinishedPerRank[rankOf(connection)];
        ++choice->unfinished;
    }
    if (asked.isEmpty()) co_return std::nullopt;

    const plex::Headers headers = identity_.headers(server.accessToken);
    for (const PlexConnection& connection : asked) {
        // Detached: a probe that ends after the choice is made only updates the counts.
        [](PlexConnection connection, plex::Headers headers, QNetworkAccessManager* network, ks::Clock* clock,
           std::shared_ptr<Choice> choice) -> QCoro::Task<void> {
            const QUrl url = connection.uri.resolved(QUrl(QStringLiteral("/identity")));
            std::unique_ptr<ks::ClockTimer> limit = clock->makeTimer();
            QPointer<QNetworkReply> reply;
            limit->onTimeout = [&reply] {
                if (reply) reply->abort();
            };
            bool answered = false;
            try {
                const std::function<void(QNetworkReply*)> started = [&reply, &limit](QNetworkReply* sent) {
                    reply = sent;
                    limit->start(probeLimitMs);
                };
                const plex::Answer answer =
                    co_await plex::send(*network, "GET", url, headers, QByteArray(), int(probeLimitMs), started);
                answered = answer.status == 200;
            } catch (const std::exception&) {
            }
            limit->stop();
            const int rank = rankOf(connection);
            --choice->unfinishedPerRank[rank];
            --choice->unfinished;
            if (answered && (!choice->best || rank < rankOf(*choice->best))) {
                if (!choice->made) choice->best = connection;
            }
            choice->settle();
        }(connection, headers, &network_, &clock_, choice);
    }
    co_await choice->made_();
    co_return choice->best;
}

} // namespace app

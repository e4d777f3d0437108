/*
 * Talks to one KS Server for the app: it builds the API requests, reads the JSON answers and keeps
 * the account, the libraries and the relay entry. Requests go through KsRenewingClient to
 * KsPinnedClient, and a token found in an answer comes back through a callback into token_, which
 * later requests read. load() comes first: it reads the server's facts, opens the relay entry,
 * then fetches account and libraries. close() gives the relay entry back and ends the requests
 * under way.
 */
#include "app/backends/ksserver/ks_server_backend.h"

#include "app/backends/ksserver/ks_pinned_client.h"
#include "app/backends/ksserver/ks_server_door.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/core/json_answer.h"
#include "app/core/source_errors.h"
#include "app/core/unreadable_answer.h"
#include "ks_core/shares/lan_host.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <utility>

namespace app {

namespace {

// From this size an answer is parsed away from the UI thread.
constexpr qsizetype largeAnswer = 262'144;

QUrl normalised(QUrl address) {
    if (!address.path().endsWith(u'/')) address.setPath(address.path() + u'/');
    return address;
}

KsServerException keyChangedAtLoad() {
    return KsServerException(std::nullopt, QStringLiteral("server.key-changed"),
                             QStringLiteral("This isn't the KS Server this app knows at that address: its key has "
                                            "changed. If the server was set up again, take it out here and add it "
                                            "again."));
}

} // namespace

KsRenewingClient::KsRenewingClient(std::unique_ptr<KsPinnedClient> pinned, std::function<void(QString)> renewed,
                                   std::function<void()> noConnection)
    : pinned_(std::move(pinned)), renewed_(std::move(renewed)), noConnection_(std::move(noConnection)) {}

KsRenewingClient::~KsRenewingClient() = default;

QCoro::Task<KsAnswer> KsRenewingClient::send(KsRequest request) {
    // Copied before the wait: the callbacks reach the backend, which may be gone when it ends.
    const auto noConnection = noConnection_;
    const auto renewed = renewed_;
    KsAnswer answer;
    try {
        answer = co_await pinned_->send(std::move(request));
    } catch (const KsServerException&) {
        // A refused handshake isn't a missing connection, so it passes without the noConnection
        // call.
        throw;
    } catch (const NetworkFailure&) {
        if (noConnection) noConnection();
        throw;
    }
    // Looked for whatever the status is, and handed on before the caller sees the answer, so that
    // its next request already carries the new token.
    const QByteArray token = answer.header("ks-token").trimmed();
    if (!token.isEmpty() && renewed) renewed(QString::fromUtf8(token));
    co_return answer;
}

void KsRenewingClient::close() { pinned_->close(); }

KsServerBackend::KsServerBackend(std::optional<QString> key, std::optional<QString> serverId, QUrl address,
                                 bool keyedId, QString token, KsLoopback* relay, QObject* parent)
    : ks::MusicBackend(parent), uri_(normalised(std::move(address))), token_(std::move(token)),
      serverId_(std::move(serverId)), keyedId_(keyedId), key_(std::make_shared<KsServerKey>(std::move(key))),
      loopback_(relay ? *relay : KsLoopback::shared()) {
    // The callbacks hold this weak pointer beside the bare `this` and touch the backend only while
    // alive_ still exists.
    const std::weak_ptr<int> alive = alive_;
    http_ = std::make_unique<KsRenewingClient>(
        std::make_unique<KsPinnedClient>(key_),
        [this, alive](QString renewedToken) {
            if (!alive.expired()) renewed(renewedToken);
        },
        [this, alive] {
            if (!alive.expired() && onNoConnection_) onNoConnection_();
        });
}

KsServerBackend::~KsServerBackend() {
    // Comes before close(), because aborting requests can wake waiting sends, whose callbacks must
    // already find the backend gone.
    alive_.reset();
    close();
}

// A missing id counts as keyed, while one made of host and port, such as "ksserver:box:443", does
// not.
bool KsServerBackend::byKey(const std::optional<QString>& sourceId) {
    static const QRegularExpression keyed(QStringLiteral("^ksserver:[0-9a-f]{64}$"));
    return !sourceId || keyed.match(*sourceId).hasMatch();
}

QString KsServerBackend::sourceId() const {
    if (key_->pinned() && keyedId_) return sourceIdOf(*key_->pinned());
    if (serverId_) return QStringLiteral("ksserver:") + *serverId_;
    return QStringLiteral("ksserver:%1:%2").arg(uri_.host()).arg(uri_.port(uri_.scheme() == u"http" ? 80 : 443));
}

// Leaves the key out, so the name doesn't change when a key gets pinned. load() and close() have
// to use the same name for the relay entry.
QString KsServerBackend::filesName() const {
    if (serverId_) return *serverId_;
    return QStringLiteral("%1:%2").arg(uri_.host()).arg(uri_.port(uri_.scheme() == u"http" ? 80 : 443));
}

bool KsServerBackend::isLocalConnection() const { return ks::isLanHost(uri_.host()); }

QMap<QString, QString> KsServerBackend::socketHeaders() {
    if (!socketHeaders_) {
        socketHeaders_.emplace();
        socketHeaders_->insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + token_);
    }
    return *socketHeaders_;
}

void KsServerBackend::renewed(const QString& token) {
    // A repeated token stops here, so onNewToken_ hears only of real changes.
    if (token == token_) return;
    token_ = token;
    if (!socketHeaders_) socketHeaders_.emplace();
    socketHeaders_->insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + token_);
    if (onNewToken_) onNewToken_(token_);
}

// Names and values are encoded apart, so a separator inside a value survives: "q" with "a&b"
// becomes "q=a%26b".
QString KsServerBackend::encodedQuery(const Query& query) {
    QStringList pairs;
    for (const auto& [name, value] : query)
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    return pairs.join(u'&');
}

// Encodes slashes too, so an id like "a/b" stays one path segment, "a%2Fb".
QString KsServerBackend::idInPath(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// The path is parsed strictly, so callers encode ids with idInPath first. A null query string
// leaves out the question mark altogether.
QUrl KsServerBackend::apiUri(const QString& path, const Query& query) const {
    QUrl url = uri_.resolved(QUrl(QStringLiteral("v1/") + path, QUrl::StrictMode));
    url.setQuery(query.isEmpty() ? QString() : encodedQuery(query), QUrl::StrictMode);
    return url;
}

// Takes the token as it is now; a request already built keeps the old one after a renewal.
KsRequest KsServerBackend::requestOf(QByteArray method, QUrl url) const {
    KsRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers.append(qMakePair(QByteArray("accept"), QByteArray("application/json")));
    request.headers.append(qMakePair(QByteArray("authorization"), "Bearer " + token_.toUtf8()));
    return request;
}

QString KsServerBackend::unreadableLead() {
    return QStringLiteral("The KS Server sent an answer this app can't read");
}

// Accepts status 200 alone; another one becomes a KsServerException. An unreadable body is
// reported under the app's own lead sentence.
QCoro::Task<KsServerBackend::Json> KsServerBackend::getJson(QString path, Query query) {
    try {
        KsAnswer answer = co_await http_->send(requestOf("GET", apiUri(path, query)));
        if (answer.status != 200) throw KsServerException::of(answer);
        // Handed over whole: a large body is then freed where it is parsed.
        QByteArray body = std::move(answer.body);
        // Named, not a temporary inside the co_await: GCC 12 destroys such a function twice.
        const JsonAnswer::TextOf textOf = JsonAnswer::utf8Text;
        co_return co_await JsonAnswer::decode(std::move(body), textOf, largeAnswer, this);
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
}

QCoro::Task<std::optional<KsServerBackend::Json>> KsServerBackend::getJsonOrNull(QString path) {
    try {
        co_return co_await getJson(std::move(path));
    } catch (const KsServerException& error) {
        if (error.status() == 404) co_return std::nullopt;
        throw;
    }
}

// Takes the whole 2xx range, and an empty body, as with 204, gives none instead of a parse error.
QCoro::Task<std::optional<KsServerBackend::Json>> KsServerBackend::sendJson(QByteArray method, QString path,
                                                                           std::optional<Json> body) {
    KsRequest request = requestOf(std::move(method), apiUri(path));
    if (body) {
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
        request.body = QByteArray::fromStdString(body->dump());
    }
    try {
        const KsAnswer answer = co_await http_->send(std::move(request));
        if (answer.status < 200 || answer.status > 299) throw KsServerException::of(answer);
        if (answer.body.isEmpty()) co_return std::nullopt;
        co_return JsonAnswer::parseUtf8(answer.body);
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
}

QCoro::Task<void> KsServerBackend::load() {
    KsServerDoor door(uri_, http_.get(), key_->pinned());
    const KsServerFacts facts = co_await door.facts();
    // The handshake has passed by now; this compares the id the server states with the pinned key,
    // before the relay or the stored state is touched.
    if (facts.serverId && key_->pinned() && *facts.serverId != *key_->pinned()) throw keyChangedAtLoad();
    // A ticket from an earlier load is kept, so loading again opens no second entry. Without a
    // pinned key there is no relay address.
    if (!relayTicket_ && key_->pinned()) {
        const KsRelayEntry entry = co_await loopback_.open(filesName(), uri_, *key_->pinned());
        relayBase_ = entry.address;
        relayTicket_ = entry.ticket;
    }
    name_ = facts.name;
    features_ = facts.features;
    setUp_ = facts.setUp;
    if (!features_.contains(QStringLiteral("accounts"))) {
        try {
            co_await refreshLibraries();
        } catch (const KsServerException& error) {
            // On a server without accounts, a 401 is retold as a wrong setup code; other errors
            // pass unchanged.
            if (error.status() != 401) throw;
            throw KsServerException(401, QStringLiteral("setup.code-wrong"),
                                    QStringLiteral("That isn't the setup code. It's in the server's first lines, "
                                                   "and in identity/setup-code in its data folder."));
        }
        co_return;
    }
    try {
        me_ = KsMe::fromJson(co_await getJson(QStringLiteral("me")));
        ownerMissing_ = false;
    } catch (const KsServerException& error) {
        // A server that still has no owner is a state to show and not a failure, so loading goes
        // on without an account.
        if (error.code() != QStringLiteral("auth.set-up-first")) throw;
        me_.reset();
        ownerMissing_ = true;
    }
    // The account was asked for just above, so it isn't fetched a second time.
    co_await refreshLibraries(false);
}

QCoro::Task<void> KsServerBackend::refreshLibraries(bool askMe) {
    if (askMe && me_ && features_.contains(QStringLiteral("access"))) {
        try {
            me_ = KsMe::fromJson(co_await getJson(QStringLiteral("me")));
        } catch (const KsServerException& error) {
            // Other server errors leave the earlier account in place, and the libraries are still
            // fetched.
            if (error.signedOut()) throw;
        }
    }
    const Json answer = co_await getJson(QStringLiteral("libraries"));
    // Collected apart and swapped in at the end, so a failure halfway leaves the earlier list and
    // counts whole.
    QList<ks::Library> libraries;
    QHash<QString, qint64> counts;
    for (const Json& item : itemsOf(answer)) {
        ks::Library library{QString::fromStdString(item.value("id", "")), QString::fromStdString(item.value("name", ""))};
        const auto count = item.find("trackCount");
        // A missing or non-numeric count becomes 0. This has to come before the library is moved
        // into the list, since it reads the id.
        counts.insert(library.id, count != item.end() && count->is_number() ? static_cast<qint64>(count->get<double>()) : 0);
        libraries.append(std::move(library));
    }
    libraries_ = std::move(libraries);
    trackCounts_ = std::move(counts);
}

void KsServerBackend::close() {
    // Resetting the ticket makes a second call skip the relay, as happens when the destructor
    // follows an explicit close.
    if (relayTicket_) {
        loopback_.close(filesName(), *relayTicket_);
        relayTicket_.reset();
        relayBase_.reset();
    }
    http_->close();
}

QCoro::Task<void> KsServerBackend::signOut() {
    // Without an account there is no device id to delete, so nothing is sent.
    if (!me_) co_return;
    co_await sendJson(QByteArray("DELETE"), QStringLiteral("devices/") + idInPath(me_->deviceId));
}

QCoro::Task<void> KsServerBackend::rename(QString name) {
    Json body{{"name", name.trimmed().toStdString()}};
    const auto answer = co_await sendJson(QByteArray("PATCH"), QStringLiteral("me"), std::move(body));
    // The account is replaced by what the server sends back, so an empty answer is an error here.
    if (!answer) throw ks::Error(QStringLiteral("The KS Server sent no account back."));
    me_ = KsMe::fromJson(*answer);
}

QCoro::Task<KsRights> KsServerBackend::rights() {
    KsServerDoor door(uri_, http_.get(), key_->pinned());
    co_return co_await door.rights();
}

// One entry that isn't an object fails the whole list: {"items":[{},3]} throws, while {"items":[]}
// gives an empty vector. The objects are copies and don't depend on the answer staying alive.
std::vector<KsServerBackend::Json> KsServerBackend::itemsOf(const Json& answer) {
    const auto items = answer.is_object() ? answer.find("items") : answer.end();
    if (!answer.is_object() || items == answer.end() || !items->is_array())
        throw ks::Error(QStringLiteral("The KS Server sent a list this app can't read."));
    std::vector<Json> objects;
    objects.reserve(items->size());
    for (const Json& item : *items) {
        if (!item.is_object()) throw ks::Error(QStringLiteral("The KS Server sent a list this app can't read."));
        objects.push_back(item);
    }
    return objects;
}

} // namespace app

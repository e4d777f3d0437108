/*
 * Signs in to Jellyfin and Emby servers and serves their music through one backend. Before there
 * is a backend, probe finds the base address and the flavor, and a password or an approved Quick
 * Connect code yields the token that signedIn puts into a new JellyfinBackend. From then on reads
 * go through get and changes through send, both on top of jellyfin::exchange and both tied to
 * life_, which the destructor ends. load must run first, since it fills the libraries that the
 * later queries and the item-to-library map rely on. The two flavors differ mainly in headers and
 * some paths.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"

#include "app/backends/jellyfin/jellyfin_socket.h"
#include "app/core/answer_body.h"
#include "app/core/server_socket_changes.h"
#include "app/core/transport_failure.h"
#include "ks_core/base/log.h"
#include "ks_core/shares/lan_host.h"
#include "ks_core/slices.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QMetaMethod>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

namespace app {

using Json = nlohmann::ordered_json;

// These names are part of sourceId, so another spelling would give an existing source a new id.
QString toString(JellyfinFlavor flavor) {
    return flavor == JellyfinFlavor::emby ? QStringLiteral("emby") : QStringLiteral("jellyfin");
}

// The reverse of toString, and exact: "Emby" with a capital gives nothing.
std::optional<JellyfinFlavor> jellyfinFlavorByName(const QString& name) {
    if (name == u"jellyfin") return JellyfinFlavor::jellyfin;
    if (name == u"emby") return JellyfinFlavor::emby;
    return std::nullopt;
}

QString label(JellyfinFlavor flavor) {
    return flavor == JellyfinFlavor::emby ? QStringLiteral("Emby") : QStringLiteral("Jellyfin");
}

// The message is built while path still holds its text; only then does path_ take it over.
JellyfinHttpException::JellyfinHttpException(QString path, int status)
    : ks::Error(QStringLiteral("The server answered %1 with status %2.").arg(path).arg(status)),
      path_(std::move(path)), status_(status) {}

namespace jellyfin {

// Replaces the value of a key in its place or appends a new pair, so a query built only with this
// holds no key twice.
void set(Query& query, const QString& key, const QString& value) {
    for (auto& pair : query) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    query.append({key, value});
}

// The later query wins: A=1, B=2 merged with B=3, C=4 gives A=1, B=3, C=4.
Query merged(Query query, const Query& later) {
    for (const auto& [key, value] : later) set(query, key, value);
    return query;
}

// Drops all slashes at the end of the path, so "/media//" becomes "/media" and "/" becomes empty.
// Callers can then add "/" and a path without doubling the slash.
QUrl normalize(QUrl address) {
    QString path = address.path();
    while (path.endsWith(u'/')) path.chop(1);
    address.setPath(path);
    return address;
}

// Encodes a slash or a question mark inside an id as well, so an id always stays one segment of
// the path.
QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// Leaves scheme, host and port. A token in the query or a password in the address therefore does
// not reach the failure that ensureAnswered is given this text for.
QString hostOf(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

// Sends one request and returns its status, body and Location whatever the status is: judging the
// status is left to the callers. The address, headers and body are taken by value because they
// must last while the coroutine waits.
QCoro::Task<Answer> exchange(QNetworkAccessManager& http, QByteArray method, QUrl url, Headers headers,
                             QByteArray body, int timeoutMs) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setTransferTimeout(timeoutMs);
    // Redirects come back as plain answers, because probe has to work out the new base address
    // from each of them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The reply is released through the event loop, since it may still be delivering signals when
    // this coroutine ends.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        sendForAnswer(http, request, method, body), [](QNetworkReply* r) { r->deleteLater(); });
    // A GET reads library items; the other methods change something and get a short answer.
    AnswerBody arriving(*reply, method == "GET" ? AnswerLimit::readBytes : AnswerLimit::exchangeBytes);
    co_await reply.get();
    QByteArray answer = arriving.take();
    ensureAnswered(*reply, hostOf(url));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return Answer{status, std::move(answer), reply->rawHeader("Location")};
}

QString deviceName() {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QString::fromLatin1(clientName) : name;
}

} // namespace jellyfin

namespace {

using jellyfin::Headers;
using jellyfin::member;
using jellyfin::Query;

const QByteArray acceptJson = "application/json";

Headers acceptOnly() { return {{"Accept", acceptJson}}; }

// Joins a path and a query to the base address. The base must have no slash at its end, as
// normalize leaves it.
QUrl under(const QUrl& base, const QString& path, const Query& query = {}) {
    QUrl address = base;
    // Tolerant: the ids in `path` are percent-encoded already and stay so.
    address.setPath(base.path(QUrl::FullyEncoded) + u'/' + path, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        QByteArray text;
        // Encoded by hand so that characters such as "&" and "+" inside a value cannot be read as
        // part of the query: "a&b,c" is sent as "a%26b,c".
        for (const auto& [key, value] : query) {
            if (!text.isEmpty()) text += '&';
            text += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value, ","); // lists stay readable
        }
        address.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return address;
}

// Marked noreturn, so callers may use a value right after the check that would have ended here.
[[noreturn]] void notAServer() { throw ks::JsonFormatError(QStringLiteral("Not a Jellyfin or Emby server")); }

// Turns a parse failure into an empty result, so that each caller can raise a message that fits
// its own step.
std::optional<Json> parsed(const QByteArray& body) {
    try {
        return JsonAnswer::parseUtf8(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A probe key by its name, else by the name with a lower-case first letter; a value that is
// there must be a text.
std::optional<QString> probeText(const Json& object, const char* key) {
    std::string name = key;
    const Json* value = &member(object, key);
    if (value->is_null()) {
        // Only the first letter changes: "ServerName" is looked up again as "serverName".
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        value = &member(object, name.c_str());
    }
    if (value->is_null()) return std::nullopt;
    if (!value->is_string()) notAServer();
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

// Sign-in.

QString JellyfinBackend::authorization(const QString& clientVersion, const QString& deviceId,
                                       const std::optional<QString>& token, const QString& deviceName) {
    QString device;
    // Keeps printable ASCII without the double quote, which would end the quoted value early:
    // "Büro" becomes "Bro". A name with nothing left, for example one written wholly in Cyrillic,
    // is replaced by the client's name.
    for (const QChar c : deviceName)
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E && c != u'"') device.append(c);
    device = device.trimmed();
    if (device.isEmpty()) device = QString::fromLatin1(jellyfin::clientName);
    QStringList pairs{QStringLiteral("Client=\"%1\"").arg(QLatin1String(jellyfin::clientName)),
                      QStringLiteral("Device=\"%1\"").arg(device), QStringLiteral("DeviceId=\"%1\"").arg(deviceId),
                      QStringLiteral("Version=\"%1\"").arg(clientVersion)};
    if (token) pairs.append(QStringLiteral("Token=\"%1\"").arg(*token));
    return QStringLiteral("MediaBrowser ") + pairs.join(QStringLiteral(", "));
}

// Jellyfin reads the standard header, while Emby gets its own header names and the token a second
// time by itself. During sign-in there is no token yet, and the second Emby header is left out.
Headers JellyfinBackend::headersFor(JellyfinFlavor flavor, const QString& authorization,
                                    const std::optional<QString>& token) {
    Headers headers = acceptOnly();
    if (flavor == JellyfinFlavor::jellyfin) {
        headers.append({"Authorization", authorization.toUtf8()});
    } else {
        headers.append({"X-Emby-Authorization", authorization.toUtf8()});
        if (token) headers.append({"X-Emby-Token", token->toUtf8()});
    }
    return headers;
}

// Asks for the public server information and follows redirects itself, so that the base it returns
// is the address that really answered. It allows three redirects, thus four requests at most; a
// further redirect leaves the loop and fails as a status other than 200.
QCoro::Task<JellyfinServerInfo> JellyfinBackend::probe(QUrl address) {
    QNetworkAccessManager http;
    QUrl candidate = jellyfin::normalize(address);
    static const QString infoPath = QStringLiteral("/System/Info/Public");
    jellyfin::Answer answer;
    for (int redirects = 0;; ++redirects) {
        QUrl asked = candidate;
        asked.setPath(candidate.path() + infoPath);
        answer = co_await jellyfin::exchange(http, "GET", asked, acceptOnly());
        const bool redirect = answer.status == 301 || answer.status == 302 || answer.status == 303 ||
                              answer.status == 307 || answer.status == 308;
        if (!redirect || answer.location.isEmpty() || redirects >= 3) break;
        const QUrl resolved = asked.resolved(QUrl::fromEncoded(answer.location));
        // The redirect must still lead to the information path, because the base is what stands
        // before it: "/media/System/Info/Public" gives "/media". A redirect to a login page, for
        // instance, gives no base and ends the probe.
        if (!resolved.path().endsWith(infoPath)) notAServer();
        // Built from four parts only, so a query, a fragment or user information in the redirect
        // does not become part of the base.
        QUrl next;
        next.setScheme(resolved.scheme());
        next.setHost(resolved.host());
        next.setPort(resolved.port());
        next.setPath(resolved.path().chopped(infoPath.size()));
        candidate = jellyfin::normalize(next);
    }
    if (answer.status == 404) notAServer();
    if (answer.status != 200) throw JellyfinHttpException(QStringLiteral("System/Info/Public"), answer.status);
    const std::optional<Json> body = parsed(answer.body);
    if (!body || !body->is_object()) notAServer();
    // An id in either spelling is the mark of a server; other JSON objects are turned away here.
    if (member(*body, "Id").is_null() && member(*body, "id").is_null()) notAServer();
    const std::optional<QString> product = probeText(*body, "ProductName");
    JellyfinServerInfo info;
    info.base = candidate;
    // Only a product name containing "jellyfin" selects that flavor. A missing name or a different
    // one means Emby.
    info.flavor = product && product->toLower().contains(u"jellyfin") ? JellyfinFlavor::jellyfin : JellyfinFlavor::emby;
    info.serverName = probeText(*body, "ServerName").value_or(QString());
    info.id = probeText(*body, "Id").value_or(QString());
    co_return info;
}

// Posts the sign-in body and returns the server's object. Both ways of signing in use it, each
// with its own path and body; it keeps nothing, and signedIn checks what the object holds.
QCoro::Task<Json> JellyfinBackend::authenticate(QNetworkAccessManager& http, QUrl base, JellyfinFlavor flavor,
                                                QString path, Json body, QString clientVersion, QString deviceId) {
    Headers headers = headersFor(flavor, authorization(clientVersion, deviceId), std::nullopt);
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const jellyfin::Answer answer =
        co_await jellyfin::exchange(http, "POST", under(base, path), headers, QByteArray::fromStdString(body.dump()));
    if (answer.status != 200) throw JellyfinHttpException(path, answer.status);
    const std::optional<Json> value = parsed(answer.body);
    if (!value || !value->is_object()) throw ks::JsonFormatError(QStringLiteral("The server did not sign you in"));
    co_return *value;
}

// Needs both the token and the user's id, as the backend puts them into its requests. The network
// manager that signed in moves into the backend, which goes on using its connections.
std::unique_ptr<JellyfinBackend> JellyfinBackend::signedIn(const Json& answer, QUrl base, JellyfinFlavor flavor,
                                                           std::unique_ptr<QNetworkAccessManager> http,
                                                           QString clientVersion, QString deviceId,
                                                           std::optional<QString> language) {
    const Json& token = member(answer, "AccessToken");
    const Json& userId = member(member(answer, "User"), "Id");
    if (!token.is_string() || !userId.is_string())
        throw ks::JsonFormatError(QStringLiteral("The server did not sign you in"));
    Options options;
    options.client = std::move(http);
    options.language = std::move(language);
    return std::make_unique<JellyfinBackend>(clientVersion, deviceId, flavor, base,
                                             QString::fromStdString(token.get<std::string>()),
                                             QString::fromStdString(userId.get<std::string>()), std::move(options));
}

QCoro::Task<std::unique_ptr<JellyfinBackend>> JellyfinBackend::signIn(QUrl base, JellyfinFlavor flavor, QString user,
                                                                      QString password, QString clientVersion,
                                                                      QString deviceId) {
    base = jellyfin::normalize(base);
    auto http = std::make_unique<QNetworkAccessManager>();
    Json body = Json::object();
    body["Username"] = user.toStdString();
    body["Pw"] = password.toStdString();
    // The manager stays owned by this coroutine during the wait and is handed over only once the
    // answer is there.
    const Json answer = co_await authenticate(*http, base, flavor, QStringLiteral("Users/AuthenticateByName"), body,
                                              clientVersion, deviceId);
    co_return signedIn(answer, base, flavor, std::move(http), clientVersion, deviceId, std::nullopt);
}

QCoro::Task<bool> JellyfinBackend::quickConnectEnabled(QUrl base) {
    QNetworkAccessManager http;
    const jellyfin::Answer answer = co_await jellyfin::exchange(
        http, "GET", under(jellyfin::normalize(base), QStringLiteral("QuickConnect/Enabled")), acceptOnly());
    // The answer is the bare JSON word true, possibly with white space around it. Any other status
    // or text counts as switched off and is no failure.
    co_return answer.status == 200 && answer.body.trimmed() == "true";
}

// Asks for a code that the user approves elsewhere and keeps it together with its secret. The
// returned object is then polled through approved, and its signIn trades the secret for a token.
QCoro::Task<std::unique_ptr<JellyfinQuickConnect>> JellyfinBackend::startQuickConnect(QUrl base, QString clientVersion,
                                                                                      QString deviceId) {
    base = jellyfin::normalize(base);
    auto http = std::make_unique<QNetworkAccessManager>();
    const Headers headers = headersFor(JellyfinFlavor::jellyfin, authorization(clientVersion, deviceId), std::nullopt);
    const jellyfin::Answer answer =
        co_await jellyfin::exchange(*http, "POST", under(base, QStringLiteral("QuickConnect/Initiate")), headers);
    if (answer.status != 200) throw JellyfinHttpException(QStringLiteral("QuickConnect/Initiate"), answer.status);
    const std::optional<Json> value = parsed(answer.body);
    const Json& code = value ? member(*value, "Code") : member(Json(), "");
    const Json& secret = value ? member(*value, "Secret") : member(Json(), "");
    if (!code.is_string() || !secret.is_string())
        throw ks::JsonFormatError(QStringLiteral("The server gave no Quick Connect code"));
    co_return std::make_unique<JellyfinQuickConnect>(base, QString::fromStdString(code.get<std::string>()),
                                                     QString::fromStdString(secret.get<std::string>()), deviceId,
                                                     clientVersion, std::move(http));
}

JellyfinQuickConnect::JellyfinQuickConnect(QUrl base, QString code, QString secret, QString deviceId,
                                           QString clientVersion, std::unique_ptr<QNetworkAccessManager> http)
    : base_(std::move(base)), code_(std::move(code)), secret_(std::move(secret)), deviceId_(std::move(deviceId)),
      clientVersion_(std::move(clientVersion)), http_(std::move(http)) {}

JellyfinQuickConnect::~JellyfinQuickConnect() = default;

QCoro::Task<bool> JellyfinQuickConnect::approved() {
    if (!http_) throw ks::Error(QStringLiteral("This Quick Connect sign-in was closed."));
    const Query query{{QStringLiteral("Secret"), secret_}};
    const jellyfin::Answer answer =
        co_await jellyfin::exchange(*http_, "GET", under(base_, QStringLiteral("QuickConnect/Connect"), query),
                                    acceptOnly(), {}, jellyfin::approvalTimeoutMs);
    if (answer.status != 200) throw JellyfinHttpException(QStringLiteral("QuickConnect/Connect"), answer.status);
    const std::optional<Json> value = parsed(answer.body);
    if (!value || !value->is_object()) co_return false;
    // Only the JSON value true counts. A missing member, or an answer that is no object, reads as
    // not approved yet, so the caller can simply ask again.
    co_return member(*value, "Authenticated") == Json(true);
}

QCoro::Task<std::unique_ptr<JellyfinBackend>> JellyfinQuickConnect::signIn(std::optional<QString> language) {
    if (!http_) throw ks::Error(QStringLiteral("This Quick Connect sign-in was closed."));
    Json body = Json::object();
    body["Secret"] = secret_.toStdString();
    const Json answer =
        co_await JellyfinBackend::authenticate(*http_, base_, JellyfinFlavor::jellyfin,
                                               QStringLiteral("Users/AuthenticateWithQuickConnect"), body,
                                               clientVersion_, deviceId_);
    // Success gives http_ away, so this object is used up: a later approved or signIn fails as
    // closed. When authenticate fails, http_ is still here and signIn can be tried again.
    co_return JellyfinBackend::signedIn(answer, base_, JellyfinFlavor::jellyfin, std::move(http_), clientVersion_,
                                        deviceId_, std::move(language));
}

void JellyfinQuickConnect::close() { http_.reset(); }

// The backend.

JellyfinBackend::JellyfinBackend(QString clientVersion, QString deviceId, JellyfinFlavor flavor, QUrl base,
                                 QString token, QString userId, Options options, QObject* parent)
    : ks::MusicBackend(parent), clientVersion_(std::move(clientVersion)), deviceId_(std::move(deviceId)),
      flavor_(flavor), base_(jellyfin::normalize(std::move(base))), token_(std::move(token)), userId_(std::move(userId)),
      http_(options.client ? std::move(options.client) : std::make_unique<QNetworkAccessManager>()),
      language_(std::move(options.language)), clock_(options.clock ? *options.clock : ks::Clock::system()),
      random_(QRandomGenerator::securelySeeded()) {}

// life_ ends first because waiting requests are tied to it through guarded; the change feed is
// cancelled after that.
JellyfinBackend::~JellyfinBackend() {
    life_.end();
    if (changes_) changes_->cancel();
}

Headers JellyfinBackend::headers() const {
    return headersFor(flavor_, authorization(clientVersion_, deviceId_, token_), token_);
}

// Reads the user, the server's name and the music libraries, in that order. libraries_ is replaced
// in one step at the very end, so a failure on the way leaves the earlier list in place.
QCoro::Task<void> JellyfinBackend::load() {
    const Json user = co_await get(QStringLiteral("Users/") + jellyfin::segment(userId_));
    // Only the value true makes an administrator; a missing policy does not.
    administrator_ = member(member(user, "Policy"), "IsAdministrator") == Json(true);
    userName_ = jellyfin::textAt(user, "Name").value_or(QString());
    if (const Json& serverId = member(user, "ServerId"); serverId.is_string()) {
        serverId_ = QString::fromStdString(serverId.get<std::string>());
    } else {
        // Without an id from the server, its host and any explicit port stand in, as sourceId
        // needs something that tells servers apart.
        serverId_ = base_.host() + (base_.port() >= 0 ? QStringLiteral(":%1").arg(base_.port()) : QString());
    }
    try {
        const Json info = co_await get(QStringLiteral("System/Info/Public"));
        // A text sets the name and a missing or null one clears it; a value of another type leaves
        // the name from an earlier load.
        if (const Json& name = member(info, "ServerName"); name.is_string())
            serverName_ = QString::fromStdString(name.get<std::string>());
        else if (name.is_null())
            serverName_.clear();
    } catch (const SourceGone&) {
        // Passed on, unlike other failures here, because the work must stop once the source is
        // gone.
        throw;
    } catch (const std::exception&) {
        // The name is a courtesy: the server's other answers decide whether loading worked.
    }
    Json views;
    if (emby())
        views = co_await get(QStringLiteral("Users/") + jellyfin::segment(userId_) + QStringLiteral("/Views"));
    else
        views = co_await get(QStringLiteral("UserViews"), userParam());
    QList<ks::Library> found;
    for (const Json* view : jellyfin::objectsAt(views, "Items")) {
        const Json& type = member(*view, "CollectionType");
        // Views of films, books and the like are skipped, and so is a view without a type.
        if (!type.is_string() || type.get_ref<const std::string&>() != "music") continue;
        found.append({jellyfin::idOf(*view), jellyfin::textAt(*view, "Name").value_or(QStringLiteral("Music"))});
    }
    libraries_ = found;
}

QCoro::Task<void> JellyfinBackend::signOut() { co_await send("POST", QStringLiteral("Sessions/Logout")); }

// Holds the flavor, server and user, so two users of one server are two sources. serverId_ is
// filled by load, which must have run before this is used as a lasting key.
QString JellyfinBackend::sourceId() const { return toString(flavor_) + u':' + serverId_ + u':' + userId_; }

// A label set for this source goes before the server's own name, and the flavor's name is used
// when both are absent.
QString JellyfinBackend::displayName() const {
    if (label_) return *label_;
    if (!serverName_.isEmpty()) return serverName_;
    return label(flavor_);
}

bool JellyfinBackend::isLocalConnection() const { return ks::isOnHomeNetwork(base_); }

// These are the two codecs that transcodeFor can choose. A further one also needs a choice there
// and a file ending in streamUri.
QList<ks::StreamCodec> JellyfinBackend::transcodeCodecs() const { return {ks::StreamCodec::opus, ks::StreamCodec::mp3}; }

// The request layer.

QUrl JellyfinBackend::uri(const QString& path, const Query& query) const { return under(base_, path, query); }

QString JellyfinBackend::unreadableLead() const {
    return QStringLiteral("The %1 server's answer could not be read").arg(label(flavor_));
}

// Reads one JSON answer and accepts status 200 only. Both waits are guarded, since decoding can
// suspend as well as the request. An unreadable answer is raised again with a text that names the
// server's flavor; other failures pass unchanged.
QCoro::Task<Json> JellyfinBackend::get(QString path, Query query) {
    life_.ensureAlive();
    try {
        jellyfin::Answer answer = co_await guarded(life_, jellyfin::exchange(*http_, "GET", uri(path, query), headers()));
        if (answer.status != 200) throw JellyfinHttpException(path, answer.status);
        // Handed over whole: a large body is then freed where it is parsed.
        QByteArray body = std::move(answer.body);
        const JsonAnswer::TextOf textOf = JsonAnswer::utf8Text;
        co_return co_await guarded(life_, JsonAnswer::decode(std::move(body), textOf, jellyfin::largeAnswerBytes));
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
}

// For requests that change something. Any status from 200 to 299 is a success, and an empty body,
// as with 204, returns nothing instead of failing to parse.
QCoro::Task<std::optional<Json>> JellyfinBackend::send(QByteArray method, QString path, std::optional<Json> json,
                                                       Query query) {
    Headers headers = this->headers();
    QByteArray body;
    if (json) {
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
        body = QByteArray::fromStdString(json->dump());
    }
    life_.ensureAlive();
    try {
        const jellyfin::Answer answer =
            co_await guarded(life_, jellyfin::exchange(*http_, method, uri(path, query), headers, body));
        if (answer.status < 200 || answer.status > 299) throw JellyfinHttpException(path, answer.status);
        if (answer.body.isEmpty()) co_return std::nullopt;
        co_return JsonAnswer::parseUtf8(answer.body);
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
}

// Emby has the user in the path, Jellyfin in the query. The check afterwards lets callers read
// members without testing the type again.
QCoro::Task<Json> JellyfinBackend::item(QString itemId) {
    Json answer;
    if (emby())
        answer = co_await get(QStringLiteral("Users/%1/Items/%2").arg(jellyfin::segment(userId_), jellyfin::segment(itemId)));
    else
        answer = co_await get(QStringLiteral("Items/") + jellyfin::segment(itemId), userParam());
    if (!answer.is_object()) throw ks::JsonFormatError(QStringLiteral("The server's item answer is not an object."));
    co_return answer;
}

Query JellyfinBackend::userParam() const { return {{QStringLiteral("UserId"), userId_}}; }

// Switches off pictures and user data for reads that need little more than ids, such as the one in
// learnLibraries.
Query JellyfinBackend::bare() const {
    return {{QStringLiteral("UserId"), userId_},
            {QStringLiteral("EnableImages"), QStringLiteral("false")},
            {QStringLiteral("EnableUserData"), QStringLiteral("false")}};
}

// The extra pairs go in last and replace the defaults: Recursive=false in extra takes the place of
// the true given here.
Query JellyfinBackend::in(const ks::Library& library, const QString& types, const Query& extra) const {
    const Query query{{QStringLiteral("UserId"), userId_},
                      {QStringLiteral("ParentId"), library.id},
                      {QStringLiteral("IncludeItemTypes"), types},
                      {QStringLiteral("Recursive"), QStringLiteral("true")}};
    return jellyfin::merged(query, extra);
}

QCoro::Task<QList<Json>> JellyfinBackend::items(QString path, Query query) {
    const ItemParser<Json> asIs = [](const Json& object) { return object; };
    co_return co_await itemsAs<Json>(path, query, asIs);
}

// No filter means all libraries, while an empty filter selects none. The result keeps the order of
// libraries_.
QList<ks::Library> JellyfinBackend::select(const ks::LibraryFilter& libraryIds) const {
    if (!libraryIds) return libraries_;
    QList<ks::Library> chosen;
    for (const ks::Library& library : libraries_)
        if (libraryIds->contains(library.id)) chosen.append(library);
    return chosen;
}

// Answers only when it is sure: from the learned map, or because there is just one library. An
// entry whose library has since left libraries_ is passed over.
std::optional<ks::Library> JellyfinBackend::knownLibrary(const QString& itemId) const {
    if (const QString* found = itemLibraries_.find(itemId))
        for (const ks::Library& library : libraries_)
            if (library.id == *found) return library;
    if (libraries_.size() == 1) return libraries_.first();
    return std::nullopt;
}

ks::Library JellyfinBackend::libraryFor(const QString& itemId) const {
    if (std::optional<ks::Library> known = knownLibrary(itemId)) return *known;
    // A user without a music view has no library to fall back on: the item then belongs to an
    // unnamed one, which selects nothing in later reads.
    return libraries_.isEmpty() ? ks::Library{} : libraries_.first();
}

// Finds out which library each unknown album belongs to by asking every library for the same ids
// and seeing which one returns them. With one library or none there is nothing to find out, as
// knownLibrary manages without the map.
QCoro::Task<void> JellyfinBackend::learnLibraries(QStringList albumIds) {
    if (libraries_.size() < 2) co_return;
    QStringList candidates;
    QSet<QString> seen;
    for (const QString& id : albumIds) {
        // Skips empty ids, repeats, albums already placed and albums that an earlier round found
        // in no library, so that no request is spent on them again.
        if (id.isEmpty() || seen.contains(id) || itemLibraries_.contains(id) || unclaimedAlbums_.contains(id)) continue;
        seen.insert(id);
        candidates.append(id);
    }
    if (candidates.isEmpty()) co_return;
    try {
        // A copy, because load can replace libraries_ during the waits below, and the answers are
        // matched to libraries by position.
        const QList<ks::Library> libraries = libraries_;
        // A hundred ids at a time keep the address short: 250 albums make chunks of 100, 100 and
        // 50, which with three libraries comes to nine requests. The libraries are asked side by
        // side, the chunks one after another.
        for (qsizetype start = 0; start < candidates.size(); start += 100) {
            const QString chunk = candidates.mid(start, 100).join(u',');
            std::vector<QCoro::Task<Json>> running;
            for (const ks::Library& library : libraries) {
                const Query extra{{QStringLiteral("Ids"), chunk}};
                running.push_back(get(QStringLiteral("Items"), jellyfin::merged(in(library, QStringLiteral("MusicAlbum"), extra), bare())));
            }
            std::vector<Json> answers;
            co_await jellyfin::detail::waitAll<Json>(running, &answers);
            // The answer at position i belongs to the library at position i, in the order the
            // requests were added.
            for (std::size_t i = 0; i < answers.size(); ++i)
                for (const Json* album : jellyfin::objectsAt(answers[i], "Items"))
                    if (const Json& id = member(*album, "Id"); id.is_string())
                        itemLibraries_.insert(QString::fromStdString(id.get<std::string>()), libraries[qsizetype(i)].id);
        }
    } catch (const SourceGone&) {
        throw;
    } catch (const std::exception&) {
        co_return; // what was learned stays; the rest is asked again next time
    }
    // Reached only when all chunks were answered. After a failure, an album that was never asked
    // about must not be marked as belonging nowhere.
    for (const QString& id : candidates)
        if (!itemLibraries_.contains(id)) unclaimedAlbums_.insert(id);
}

// Records the library of each track's album and returns the same list. An album that is already
// placed keeps its library, and the pauses give the UI thread time during long lists.
QCoro::Task<QList<ks::Track>> JellyfinBackend::learnAlbums(QList<ks::Track> tracks, ks::Library library) {
    // Walked in place: a copy held by a sliced helper would share the list past its return, and the
    // caller's join would then copy every track at once on the UI thread.
    ks::Slicer slicer;
    for (const ks::Track& track : std::as_const(tracks)) {
        if (track.albumId && !itemLibraries_.contains(*track.albumId)) itemLibraries_.insert(*track.albumId, library.id);
        if (slicer.isDue()) co_await guarded(life_, slicer.pause());
    }
    co_return tracks;
}

// Lists the tracks of one library; extra may narrow the query or replace its fields. The parser
// captures copies rather than this object, so it does not depend on the backend's members. Albums
// are learned afterwards in learnAlbums.
QCoro::Task<QList<ks::Track>> JellyfinBackend::trackList(ks::Library library, Query extra) {
    const Query fields{{QStringLiteral("Fields"), trackFieldsValue()}};
    const Query query = jellyfin::merged(in(library, QStringLiteral("Audio"), fields), extra);
    const bool isEmby = emby();
    const ItemParser<ks::Track> parser = [library, isEmby](const Json& item) {
        return jellyfin::trackFrom(item, library, isEmby);
    };
    QList<ks::Track> found = co_await itemsAs<ks::Track>(QStringLiteral("Items"), query, parser);
    co_return co_await learnAlbums(std::move(found), library);
}

// Gives each key an address that serves as its identity; the number stored there means nothing.
// The separate allocation keeps the address the same when the container moves its entries as it
// grows.
const void* JellyfinBackend::serialGate(const QString& key) {
    auto& gate = serialGates_[key];
    if (!gate) gate = std::make_unique<int>(0);
    return gate.get();
}

// Maps one track and notes its album's library unless one is known already. A track is the weaker
// source here: album and artist overwrite the entry.
ks::Track JellyfinBackend::track(const Json& item, const ks::Library& library) {
    if (const Json& albumId = member(item, "AlbumId"); albumId.is_string()) {
        const QString id = QString::fromStdString(albumId.get<std::string>());
        if (!itemLibraries_.contains(id)) itemLibraries_.insert(id, library.id);
    }
    return jellyfin::trackFrom(item, library, emby());
}

ks::Album JellyfinBackend::album(const Json& item, const ks::Library& library) {
    ks::Album mapped = jellyfin::albumFrom(item, library);
    itemLibraries_.insert(mapped.id, library.id);
    return mapped;
}

// An artist found in several libraries is kept under the one mapped last.
ks::Artist JellyfinBackend::artist(const Json& item, const ks::Library& library) {
    ks::Artist mapped = jellyfin::artistFrom(item, library);
    itemLibraries_.insert(mapped.id, library.id);
    return mapped;
}

QSet<QString> JellyfinBackend::libraryIds() const {
    QSet<QString> ids;
    for (const ks::Library& library : libraries_) ids.insert(library.id);
    return ids;
}

// Addresses.

std::optional<ks::StreamCodec> JellyfinBackend::transcodeFor(const ks::Track& track,
                                                             std::optional<ks::StreamCodec> preferred,
                                                             ks::StreamQuality quality) const {
    const std::optional<int> rate = ks::musicBitrate(quality);
    if (!rate) return std::nullopt;
    // A track already at or below the rate is sent as it is, as converting would save nothing.
    // With a limit of 192, a track of 128 stays and one of 320 is converted; one with an unknown
    // or zero bitrate is converted too.
    if (track.bitrate && *track.bitrate > 0 && *track.bitrate <= *rate) return std::nullopt;
    if (preferred == ks::StreamCodec::mp3) return ks::StreamCodec::mp3;
    return ks::StreamCodec::opus;
}

QUrl JellyfinBackend::streamUri(const ks::Track& track, ks::StreamQuality quality,
                                std::optional<ks::StreamCodec> codec) const {
    const std::optional<ks::StreamCodec> to = transcodeFor(track, codec, quality);
    const QString path = QStringLiteral("Audio/") + jellyfin::segment(track.mediaKey) + QStringLiteral("/stream");
    // The token goes into the address, so whatever opens it needs no headers of its own.
    if (!to) return uri(path, {{QStringLiteral("static"), QStringLiteral("true")}, {tokenKey(), token_}});
    const bool opus = *to == ks::StreamCodec::opus;
    return uri(path + (opus ? QStringLiteral(".ogg") : QStringLiteral(".mp3")),
               {{QStringLiteral("AudioCodec"), ks::toString(*to)},
                {QStringLiteral("AudioBitRate"), QString::number(qint64(*ks::musicBitrate(quality)) * 1000)},
                {tokenKey(), token_}});
}

QUrl JellyfinBackend::fileTagUri(const ks::Track& track) const { return streamUri(track); }

// Makes a text that changes when the file behind a track probably did. With a path it is
// "a.flac|215000", the length being in milliseconds. Without one it starts with a bar and ends
// with the time the track was added, as in "|215000|1700000", or with nothing after the last bar
// when that is unknown.
std::optional<QString> JellyfinBackend::fileSignature(const ks::Track& track) const {
    const QString ms = QString::number(ks::wholeMilliseconds(track.duration));
    if (track.file) return *track.file + u'|' + ms;
    return u'|' + ms + u'|' + (track.added ? QString::number(ks::epochMilliseconds(*track.added)) : QString());
}

// A key is an item id with an optional image tag after the first colon: "ab12:f00" asks for item
// ab12 with tag f00. Without a colon the whole key is the id and no tag is sent. An empty key
// means there is no picture.
std::optional<QUrl> JellyfinBackend::imageUri(const QString& pictureKey, int sizePx) const {
    if (pictureKey.isEmpty()) return std::nullopt;
    const qsizetype colon = pictureKey.indexOf(u':');
    const QString id = colon < 0 ? pictureKey : pictureKey.left(colon);
    Query query{{QStringLiteral("maxWidth"), QString::number(sizePx)},
                {QStringLiteral("maxHeight"), QString::number(sizePx)},
                {QStringLiteral("quality"), QStringLiteral("90")}};
    if (colon >= 0) query.append({QStringLiteral("tag"), pictureKey.mid(colon + 1)});
    return uri(QStringLiteral("Items/") + jellyfin::segment(id) + QStringLiteral("/Images/Primary"), query);
}

// Reads its key as imageUri does, but ignores the size asked for: the picture is limited to a
// width of 3840 and its height is left free.
std::optional<QUrl> JellyfinBackend::backgroundUri(const QString& backgroundKey, int) const {
    if (backgroundKey.isEmpty()) return std::nullopt;
    const qsizetype colon = backgroundKey.indexOf(u':');
    const QString id = colon < 0 ? backgroundKey : backgroundKey.left(colon);
    Query query{{QStringLiteral("maxWidth"), QStringLiteral("3840")}, {QStringLiteral("quality"), QStringLiteral("90")}};
    if (colon >= 0) query.append({QStringLiteral("tag"), backgroundKey.mid(colon + 1)});
    return uri(QStringLiteral("Items/") + jellyfin::segment(id) + QStringLiteral("/Images/Backdrop/0"), query);
}

// The change feed.

QCoro::Task<std::optional<QString>> JellyfinBackend::changeMark() {
    const Query query{{QStringLiteral("UserId"), userId_},
                      {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
                      {QStringLiteral("Recursive"), QStringLiteral("true")},
                      {QStringLiteral("SortBy"), QStringLiteral("DateCreated")},
                      {QStringLiteral("SortOrder"), QStringLiteral("Descending")},
                      {QStringLiteral("Limit"), QStringLiteral("1")},
                      {QStringLiteral("Fields"), QStringLiteral("DateCreated")}};
    const Json answer = co_await get(QStringLiteral("Items"), query);
    const auto plain = [](const Json& value) {
        if (value.is_null()) return QStringLiteral("null");
        if (value.is_string()) return QString::fromStdString(value.get<std::string>());
        return QString::fromStdString(value.dump());
    };
    const std::vector<const Json*> found = jellyfin::objectsAt(answer, "Items");
    // Stands in for the newest track when there is none, so an empty server gives "0:null:null"
    // rather than a failure.
    static const Json none;
    const Json& newest = found.empty() ? none : *found.front();
    co_return plain(member(answer, "TotalRecordCount")) + u':' + plain(member(newest, "Id")) + u':' +
        plain(member(newest, "DateCreated"));
}

// Qt calls this for each new connection to a signal. The socket is opened only when someone first
// listens to pushedChanges, and later listeners share it.
void JellyfinBackend::connectNotify(const QMetaMethod& signal) {
    if (signal != QMetaMethod::fromSignal(&ks::MusicBackend::pushedChanges) || changes_) return;
    ServerSocketChanges::Options options;
    options.keepAlive = QStringLiteral(R"({"MessageType":"KeepAlive"})");
    options.onDown = [this] {
        if (onNoConnection) onNoConnection();
    };
    // The library ids are read anew for each message, so a load that changes the libraries also
    // changes which messages count.
    const auto isChange = [this](const std::optional<Json>& message) {
        return jellyfinLibraryChanged(message, libraryIds());
    };
    changes_ = new ServerSocketChanges(isChange, jellyfinSocketUri(base_, deviceId_, emby(), token_), headers(),
                                       std::move(options), clock_, this);
    // Connected before listening starts, so that not even the first change can be missed.
    connect(changes_, &ServerSocketChanges::changed, this, &ks::MusicBackend::pushedChanges);
    changes_->listen();
}

void JellyfinBackend::disconnectNotify(const QMetaMethod& signal) {
    const QMetaMethod pushed = QMetaMethod::fromSignal(&ks::MusicBackend::pushedChanges);
    if (signal != pushed) return;
    // One listener leaving does not mean that all have left, so the test for remaining connections
    // goes along and decides whether the socket is dropped.
    ServerSocketChanges::dropWhenUnheard(this, changes_, [this, pushed] { return isSignalConnected(pushed); });
}

} // namespace app

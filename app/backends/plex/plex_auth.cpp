/*
 * Runs the PIN sign-in at the Plex account service and checks stored tokens. signIn creates a PIN,
 * opens its page in the browser and hands the PIN to waitForToken, which polls checkPin until a
 * token arrives, the PIN fails or time runs out. The requests share call, which adds the
 * identity's headers and, where there is one, the token.
 */
#include "app/backends/plex/plex_auth.h"

#include "app/core/json_answer.h"
#include "ks_core/base/log.h"
#include "platform/url_opener.h"

namespace app {

// Both addresses are build-time macros. QStringLiteral accepts nothing but string literals, so a
// build that sets them must define them with their quotes.
PlexAccountSites PlexAccountSites::standard() {
    return PlexAccountSites{QUrl(QStringLiteral(KS_PLEX_ACCOUNT_SERVICE)), QUrl(QStringLiteral(KS_PLEX_SIGN_IN_PAGE))};
}

PlexAuth::PlexAuth(PlexIdentity identity, PlexAccountSites sites, ks::Clock& clock)
    : identity_(std::move(identity)), sites_(std::move(sites)), clock_(clock) {}

QCoro::Task<plex::Answer> PlexAuth::call(QByteArray method, QString pathAndQuery, std::optional<QString> token) {
    // The path is fixed text of ours, so resolving it cannot lead to another host.
    const QUrl url = sites_.service.resolved(QUrl(pathAndQuery));
    co_return co_await plex::send(network_, method, url, identity_.headers(token));
}

QCoro::Task<PlexPin> PlexAuth::createPin() {
    const plex::Answer answer = co_await call("POST", QStringLiteral("/api/v2/pins?strong=true"), std::nullopt);
    if (answer.status != 200 && answer.status != 201)
        throw PlexAuthException(QStringLiteral("PIN create failed (%1)").arg(answer.status));
    const auto body = JsonAnswer::parseUtf8(answer.body);
    // The types are checked before get is called, because get on a wrong type would throw the JSON
    // library's own error instead of a PlexAuthException.
    if (!body.is_object() || !body.contains("id") || !body["id"].is_number_integer() || !body.contains("code") ||
        !body["code"].is_string())
        throw PlexAuthException(QStringLiteral("The Plex account service gave a PIN in an unexpected form."));
    co_return PlexPin{body["id"].get<qint64>(), QString::fromStdString(body["code"].get<std::string>())};
}

QUrl PlexAuth::authUrl(const PlexPin& pin) const {
    // Trailing slashes are cut so that adding "/auth" does not give "//auth".
    QString base = sites_.signInPage.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // The brackets are encoded in the key: "context%5Bdevice%5D%5Bproduct%5D".
    const QString key = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("context[device][product]")));
    const QString product = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(PlexIdentity::product)));
    return QUrl(base + QStringLiteral("/auth#?clientID=") + identity_.clientIdentifier() + QStringLiteral("&code=") +
                    pin.code + QLatin1Char('&') + key + QLatin1Char('=') + product,
                QUrl::TolerantMode);
}

QCoro::Task<std::optional<QString>> PlexAuth::checkPin(PlexPin pin) {
    const plex::Answer answer =
        co_await call("GET", QStringLiteral("/api/v2/pins/") + QString::number(pin.id), std::nullopt);
    // Both failures here are PlexAuthExceptions, which makes waitForToken give up. A failure of
    // another type, such as one thrown while sending, lets the polling go on.
    if (answer.status == 404) throw PlexAuthException(QStringLiteral("PIN expired"));
    if (answer.status != 200) throw PlexAuthException(QStringLiteral("PIN check failed (%1)").arg(answer.status));
    const auto body = JsonAnswer::parseUtf8(answer.body);
    if (!body.is_object()) co_return std::nullopt;
    // A token that is absent, null or empty means that the user has not finished signing in yet,
    // which is no error.
    const auto token = body.find("authToken");
    if (token == body.end() || !token->is_string() || token->get_ref<const std::string&>().empty())
        co_return std::nullopt;
    co_return QString::fromStdString(token->get<std::string>());
}

QCoro::Task<PlexTokenCheck> PlexAuth::validateToken(QString token) {
    const plex::Answer answer = co_await call("GET", QStringLiteral("/api/v2/user"), token);
    // Just a 401 condemns the token. With a status such as 500 valid stays empty, so an outage of
    // the service is not mistaken for a bad token.
    if (answer.status == 401) co_return PlexTokenCheck{std::nullopt, false};
    if (answer.status != 200) co_return PlexTokenCheck{};
    // The status 200 alone proves the token good; a body that cannot be read then costs the
    // account name and nothing else.
    PlexTokenCheck check{std::nullopt, true};
    try {
        const auto body = JsonAnswer::parseUtf8(answer.body);
        if (body.is_object()) {
            // The title is used when the username is missing or null. The first value that is not
            // null ends the search, even if it is no text.
            for (const char* key : {"username", "title"}) {
                const auto found = body.find(key);
                if (found == body.end() || found->is_null()) continue;
                if (found->is_string()) check.account = QString::fromStdString(found->get<std::string>());
                break;
            }
        }
    } catch (const ks::Error&) {
    }
    co_return check;
}

QCoro::Task<QString> PlexAuth::waitForToken(PlexPin pin) {
    const qint64 startMs = clock_.monotonicMs();
    for (;;) {
        // The pause comes first, so the first check runs about 2 s after the start. The limit is
        // tested between pause and check, so no check begins once 300 s are reached; the monotonic
        // clock keeps a changed system time out of this.
        co_await clock_.sleep(pollIntervalMs);
        if (clock_.monotonicMs() - startMs >= pollLimitMs) throw PlexAuthException(QStringLiteral("Sign-in timed out"));
        std::optional<QString> token;
        try {
            token = co_await checkPin(pin);
        } catch (const PlexAuthException&) {
            // Stands before the wider handler, which would otherwise log this failure and keep
            // polling a PIN that has already failed.
            throw;
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("plex: a PIN check failed, polling goes on: %1").arg(ks::messageOf(failure)));
        }
        if (token) co_return *token;
    }
}

QCoro::Task<QString> PlexAuth::signIn(platform::UrlOpener& browser) {
    const PlexPin pin = co_await createPin();
    browser.open(authUrl(pin));
    co_return co_await waitForToken(pin);
}

} // namespace app

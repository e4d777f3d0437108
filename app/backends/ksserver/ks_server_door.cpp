/*
 * Gets an account onto this device: it reads what a server offers, then trades a password, a
 * pairing secret or a code for a token and the account. Every request passes through send, and
 * every sign-in ends in signedIn, which has the server's key confirmed before it posts. Codes
 * first go through signedWith and prove, which replace the code with a proof where the server
 * supports it. The door keeps the facts, the proofs and the key's confirmation between calls, so
 * checking a code and then using it needs one exchange. With a client passed in by the caller, key
 * confirmation and the exchange are both skipped.
 */
#include "app/backends/ksserver/ks_server_door.h"

#include "app/backends/ksserver/ks_pinned_client.h"
#include "app/backends/ksserver/ks_server_exception.h"

#include "ks_core/base/bounded_json.h"
#include "ks_core/models/json_fields.h"

#include <openssl/crypto.h>

#include <utility>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// An answer that is not what the route gives.
class MalformedAnswer : public ks::Error {
public:
    using ks::Error::Error;
};

// The separate type lets facts() turn an unreadable answer into "not a KS Server" while connection
// errors and refusals pass through unchanged.
[[noreturn]] void failMalformed(const char* what) {
    throw MalformedAnswer(QStringLiteral("The KS Server sent %1 this app can't read.").arg(QLatin1String(what)));
}

KsServerException notKsServer() {
    return KsServerException(std::nullopt, QStringLiteral("not-ks-server"),
                             QStringLiteral("That address answers, but not as a KS Server this app can talk to."));
}

KsServerException keyNotConfirmed() {
    return KsServerException(std::nullopt, QStringLiteral("server.key-unconfirmed"),
                             QStringLiteral("This app doesn't know that server yet, and its key wasn't confirmed, "
                                            "so nothing private was sent to it."));
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Takes the URL-safe alphabet with or without padding: "QUI" is padded to "QUI=" and gives the two
// bytes "AB". Failures are Spake2FormatError, which prove reports as a wrong code.
QByteArray unb64(const Json& value) {
    if (!value.is_string()) throw Spake2FormatError(QStringLiteral("not base64"));
    QByteArray text = QByteArray::fromStdString(value.get<std::string>());
    // One character left over carries 6 bits, less than a byte, so no padding could make it valid.
    if (text.size() % 4 == 1) throw Spake2FormatError(QStringLiteral("not base64"));
    while (text.size() % 4 != 0) text.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw Spake2FormatError(QStringLiteral("not base64"));
    return *decoded;
}

std::string b64(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// The fields of `extra` after those of `body`, in their order.
Json joined(Json body, const Json& extra) {
    // A name present in both takes the value from `extra`.
    for (auto item = extra.begin(); item != extra.end(); ++item) body[item.key()] = item.value();
    return body;
}

} // namespace

KsServerDoor::KsServerDoor(QUrl address, KsHttpClient* client, std::optional<QString> key)
    : address_(std::move(address)), key_(std::make_shared<KsServerKey>(std::move(key))), device_(ksThisDevice()) {
    // Without the final slash, resolving "v1/..." would replace the last path segment instead of
    // adding to it: /ks would become /v1/ and not /ks/v1/.
    if (!address_.path().endsWith(u'/')) address_.setPath(address_.path() + u'/');
    if (client) {
        http_ = client;
    } else {
        // The client shares key_, so a key it pins on reaching the server is seen by the door's
        // own checks.
        ownClient_ = std::make_unique<KsPinnedClient>(key_);
        http_ = ownClient_.get();
    }
}

KsServerDoor::~KsServerDoor() = default;

void KsServerDoor::close() {
    // A client passed in belongs to the caller and stays open.
    if (ownClient_) ownClient_->close();
}

// Brings a typed code to one form, "ab-12 cd" to "AB12CD", so that spacing and case change neither
// the exchange nor the lookup in proofs_.
QString KsServerDoor::keptCode(const QString& code) {
    QString kept;
    for (const QChar c : code.toUpper())
        if (!c.isSpace() && c != u'-') kept.append(c);
    return kept;
}

QUrl KsServerDoor::uri(const QString& path) const { return address_.resolved(QUrl(QStringLiteral("v1/") + path)); }

QCoro::Task<std::optional<Json>> KsServerDoor::send(QByteArray method, QString path, std::optional<Json> body) {
    KsRequest request;
    request.timeoutMs = timeoutMs_;
    request.method = method;
    request.url = uri(path);
    request.headers.append(qMakePair(QByteArray("accept"), QByteArray("application/json")));
    if (body) {
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
        request.body = QByteArray::fromStdString(body->dump());
    }
    const KsAnswer answer = co_await http_->send(std::move(request));
    // No content is a success with nothing to read; callers that need fields treat it as a
    // malformed answer themselves.
    if (answer.status == 204) co_return std::nullopt;
    if (answer.status != 200 && answer.status != 201 && answer.status != 202) throw KsServerException::of(answer);
    Json parsed = ks::BoundedJson::parseOrDiscarded(answer.body);
    if (parsed.is_discarded()) failMalformed("an answer");
    co_return parsed;
}

QCoro::Task<KsServerFacts> KsServerDoor::facts() {
    std::optional<Json> answer;
    try {
        answer = co_await send("GET", QStringLiteral("capabilities"), std::nullopt);
    } catch (const MalformedAnswer&) {
        throw notKsServer();
    }
    if (!answer || !answer->is_object()) throw notKsServer();
    const auto versions = answer->find("apiVersions");
    bool speaksV1 = false;
    // One "v1" anywhere in the list is enough: ["v0","v1"] passes, ["v2"] and [1] don't.
    if (versions != answer->end() && versions->is_array())
        for (const auto& version : *versions) speaksV1 = speaksV1 || (version.is_string() && version == "v1");
    if (!speaksV1) throw notKsServer();

    KsServerFacts facts;
    if (const auto id = answer->find("serverId"); id != answer->end() && id->is_string())
        facts.serverId = QString::fromStdString(id->get<std::string>()).toLower();
    // The id is compared with the pinned key itself, lower-cased above so that AB12 matches ab12.
    // A server that gives no id skips this check.
    if (facts.serverId && key_->pinned() && *facts.serverId != *key_->pinned()) throw ksKeyChanged();
    facts.name = QStringLiteral("KS Server");
    if (const auto name = answer->find("name"); name != answer->end() && name->is_string()) {
        const QString text = QString::fromStdString(name->get<std::string>());
        // A blank name keeps the default; any other is kept as sent, outer spaces included.
        if (!text.trimmed().isEmpty()) facts.name = text;
    }
    if (const auto setUp = answer->find("setUp"); setUp != answer->end() && setUp->is_boolean())
        facts.setUp = setUp->get<bool>();
    if (const auto features = answer->find("features"); features != answer->end() && features->is_array())
        for (const auto& feature : *features)
            if (feature.is_string()) facts.features.append(QString::fromStdString(feature.get<std::string>()));
    // Stored only once all the checks have passed, so a failed call leaves earlier facts as they
    // were.
    facts_ = facts;
    co_return facts;
}

QCoro::Task<KsRights> KsServerDoor::rights() {
    const auto answer = co_await send("GET", QStringLiteral("rights-statement"), std::nullopt);
    if (!answer || !answer->is_object()) failMalformed("a rights statement");
    const auto version = answer->find("version");
    const auto text = answer->find("text");
    if (version == answer->end() || !version->is_number() || text == answer->end() || !text->is_string())
        failMalformed("a rights statement");
    KsRights rights;
    rights.version = version->is_number_integer() ? version->get<qint64>() : static_cast<qint64>(version->get<double>());
    rights.text = QString::fromStdString(text->get<std::string>());
    co_return rights;
}

// Lets a sign-in go on only with a key the user has accepted, if it was pinned on first use. Once
// confirmed it returns at once, so callers may repeat it freely.
QCoro::Task<void> KsServerDoor::ensureKeyTrusted() {
    if (!ownClient_ || keyConfirmed_) co_return;
    if (!key_->pinned()) co_await facts(); // reaching the server pins its key
    if (!key_->pinnedOnFirstUse()) co_return;
    if (!confirmation_) throw keyNotConfirmed();
    // The copy keeps the function alive while its coroutine is suspended, even if confirmation_ is
    // replaced meanwhile.
    const KeyConfirmation confirmation = confirmation_;
    const QString key = *key_->pinned();
    const bool trusted = co_await confirmation(key);
    // A refusal isn't remembered, so the next attempt asks again.
    if (!trusted) throw keyNotConfirmed();
    keyConfirmed_ = true;
}

QCoro::Task<KsSignedIn> KsServerDoor::signedIn(QString path, Json body) {
    co_await ensureKeyTrusted();
    const auto answer = co_await send("POST", path, std::move(body));
    if (!answer || !answer->is_object()) failMalformed("a sign-in answer");
    const auto token = answer->find("token");
    const auto me = answer->find("me");
    // Both parts are required: a token without the account, or the reverse, is no sign-in.
    if (token == answer->end() || !token->is_string() || me == answer->end() || !me->is_object())
        failMalformed("a sign-in answer");
    KsSignedIn signedIn;
    signedIn.token = QString::fromStdString(token->get<std::string>());
    signedIn.me = KsMe::fromJson(*me);
    co_return signedIn;
}

QCoro::Task<KsSignedIn> KsServerDoor::signIn(QString userName, QString password) {
    Json body;
    // Only the user name is trimmed; spaces around a password are part of it.
    body["userName"] = utf8(userName.trimmed());
    body["password"] = utf8(password);
    body["device"] = device_;
    co_return co_await signedIn(QStringLiteral("sign-in"), std::move(body));
}

QCoro::Task<KsSignedIn> KsServerDoor::pair(QString secret) {
    Json body;
    body["secret"] = utf8(secret);
    body["device"] = device_;
    co_return co_await signedIn(QStringLiteral("pair"), std::move(body));
}

QCoro::Task<KsSignedIn> KsServerDoor::setUp(QString code, QString userName, QString password) {
    // signedIn asks too, but signedWith may run the code exchange before it gets there, so the key
    // has to be settled first.
    co_await ensureKeyTrusted();
    Json extra;
    extra["userName"] = utf8(userName.trimmed());
    extra["password"] = utf8(password);
    extra["device"] = device_;
    co_return co_await signedWith(std::move(code), QStringLiteral("setup"), std::move(extra));
}

QCoro::Task<KsSignedIn> KsServerDoor::accept(QString code, QString userName, QString password, bool historyHidden,
                                             qint64 rightsAgreed) {
    co_await ensureKeyTrusted();
    Json extra;
    extra["userName"] = utf8(userName.trimmed());
    extra["password"] = utf8(password);
    extra["historyHidden"] = historyHidden;
    extra["rightsAgreed"] = rightsAgreed;
    extra["device"] = device_;
    co_return co_await signedWith(std::move(code), QStringLiteral("invites/accept"), std::move(extra));
}

// No user name is sent; checkCode can tell the caller whose password the code resets.
QCoro::Task<KsSignedIn> KsServerDoor::resetPassword(QString code, QString password, bool signOutOthers) {
    co_await ensureKeyTrusted();
    Json extra;
    extra["password"] = utf8(password);
    extra["signOutOthers"] = signOutOthers;
    extra["device"] = device_;
    co_return co_await signedWith(std::move(code), QStringLiteral("password-reset"), std::move(extra));
}

// Sends a proof of the code if prove gives one, otherwise the code as typed. A proof left by
// checkCode is used here without a new exchange.
QCoro::Task<KsSignedIn> KsServerDoor::signedWith(QString code, QString path, Json extra) {
    const QString kept = keptCode(code);
    const std::optional<Proof> proof = co_await prove(code);
    if (!proof) {
        Json body;
        body["code"] = utf8(code);
        co_return co_await signedIn(path, joined(std::move(body), extra));
    }
    Json body;
    body["proof"] = utf8(proof->proof);
    try {
        KsSignedIn result = co_await signedIn(path, joined(std::move(body), extra));
        // Dropped only after success: if the server refuses something else, such as the user name,
        // the next try can use the same proof.
        proofs_.remove(kept);
        co_return result;
    } catch (const KsServerException& error) {
        // Only this refusal is worth a retry. The retry stands after the handler because C++
        // allows no co_await inside a catch block.
        if (error.code() != QStringLiteral("code.proof-unknown")) throw;
    }
    // The server no longer knows the proof: one fresh exchange, and one more try.
    proofs_.remove(kept);
    // With the old proof removed, prove runs the whole exchange again instead of returning the
    // stale one. A second refusal goes to the caller.
    const std::optional<Proof> fresh = co_await prove(code);
    Json again;
    if (fresh)
        again["proof"] = utf8(fresh->proof);
    else
        again["code"] = utf8(code);
    KsSignedIn result = co_await signedIn(path, joined(std::move(again), extra));
    proofs_.remove(kept);
    co_return result;
}

// Shows the server that the user has the code, and has the server show the same, without sending
// the code whole. None means this way isn't open and the caller must send the code itself.
QCoro::Task<std::optional<KsServerDoor::Proof>> KsServerDoor::prove(QString code) {
    if (!ownClient_) co_return std::nullopt;
    if (!facts_) co_await facts();
    const KsServerFacts known = *facts_;
    if (!known.exchangesCodes() || !key_->pinned()) co_return std::nullopt;
    const QString kept = keptCode(code);
    if (const auto proof = proofs_.constFind(kept); proof != proofs_.constEnd()) co_return *proof;

    const int wrongStatus = 403;
    // A server not yet set up expects a setup code, any other an invite or reset code. Each
    // mismatch below throws this same error, whichever step found it.
    const QString wrongCode = known.setUp ? QStringLiteral("invite.wrong") : QStringLiteral("setup.code-wrong");
    const KsServerException wrong(wrongStatus, wrongCode, messageFor(wrongStatus, wrongCode, std::nullopt));
    // The first four characters are sent as they are to name the code, so a code of four or fewer
    // would be given away entirely: "ABCD" fails here, "ABCDEFGH" sends "ABCD".
    if (kept.size() <= 4) throw wrong;

    // The secret comes from the whole code and the pinned key goes in as well, so both sides must
    // hold the same code and the same key to agree.
    const Spake2 exchange = Spake2::a(Spake2::wFrom(kept), Spake2::codeExchangeContext(), QByteArrayLiteral("Kestrand"),
                                      key_->pinned()->toUtf8(), random_);
    Json opening;
    opening["code"] = utf8(kept.left(4));
    opening["message"] = b64(exchange.message());
    const auto answer = co_await send("POST", QStringLiteral("codes/exchange"), std::move(opening));
    if (!answer || !answer->is_object()) throw wrong;

    QByteArray confirmA;
    try {
        // A missing field reads as null, which unb64 refuses, so it ends as a wrong code too.
        const Spake2Keys keys = exchange.finish(unb64(answer->value("message", Json())));
        const QByteArray confirm = unb64(answer->value("confirm", Json()));
        const QByteArray expected = keys.confirmB();
        // The sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from
        // both; it takes the same time wherever they differ.
        if (confirm.size() != expected.size() || CRYPTO_memcmp(confirm.constData(), expected.constData(), expected.size()) != 0)
            throw wrong;
        // Taken only after the server's confirmation matched, so the app's own is never sent to a
        // server that failed to show it knows the code.
        confirmA = keys.confirmA();
    } catch (const Spake2FormatError&) {
        throw wrong;
    }

    Json confirming;
    // Handed back just as it came, to tie this request to the opening one.
    confirming["exchange"] = answer->value("exchange", Json());
    confirming["confirm"] = b64(confirmA);
    const auto said = co_await send("POST", QStringLiteral("codes/exchange/confirm"), std::move(confirming));
    if (!said || !said->is_object()) failMalformed("a code proof");
    const auto proofText = said->find("proof");
    if (proofText == said->end() || !proofText->is_string()) failMalformed("a code proof");
    // The whole answer is kept beside the proof because checkCode reads the kind, user name and
    // owner flag from it.
    Proof proof{QString::fromStdString(proofText->get<std::string>()), *said};
    proofs_.insert(kept, proof);
    co_return proof;
}

QCoro::Task<KsCodeFor> KsServerDoor::checkCode(QString code) {
    const std::optional<Proof> proof = co_await prove(code);
    std::optional<Json> said;
    if (proof) {
        said = proof->said;
    } else {
        // Here the full code is about to be sent, so the key must be confirmed first.
        co_await ensureKeyTrusted();
        Json body;
        body["code"] = utf8(code);
        said = co_await send("POST", QStringLiteral("codes/check"), std::move(body));
    }
    // Anything but a reset with a readable user name falls through to notReset, including an
    // answer without a body.
    if (said && said->is_object() && said->value("kind", Json()) == "reset") {
        const auto userName = said->find("userName");
        if (userName != said->end() && userName->is_string()) {
            KsCodeFor codeFor;
            codeFor.reset = true;
            codeFor.userName = QString::fromStdString(userName->get<std::string>());
            const auto owner = said->find("owner");
            codeFor.owner = owner != said->end() && owner->is_boolean() && owner->get<bool>();
            co_return codeFor;
        }
    }
    co_return KsCodeFor::notReset();
}

QCoro::Task<std::optional<QDateTime>> KsServerDoor::askRecovery() {
    // The body is an empty object with nothing private in it, so no key confirmation is asked for.
    // A refusal by status still throws; only an answer without an object gives none at once.
    const auto answer = co_await send("POST", QStringLiteral("recovery"), Json::object());
    if (!answer || !answer->is_object()) co_return std::nullopt;
    const auto expires = answer->find("expiresAt");
    co_return ksrecords::timeOf(expires == answer->end() ? nullptr : &*expires);
}

} // namespace app

/*
 * Builds signed request addresses for a Subsonic server, sends them as GETs and turns the replies
 * into JSON envelopes or exceptions. `authFor` makes the credentials and `uriFor` joins them with
 * a method's own parameters; `call` then runs `fetch`, the parse that `parseOn` asks for, and
 * `envelopeOf`, in that order. Transport and HTTP status are checked before the body is parsed,
 * and the status inside the envelope comes last. No state is kept between calls, so whatever a
 * request needs arrives through its arguments.
 */
#include "app/backends/subsonic/subsonic_request.h"

#include "app/backends/subsonic/subsonic_errors.h"
#include "app/core/answer_body.h"
#include "app/core/json_answer.h"
#include "app/core/transport_failure.h"
#include "app/core/unreadable_answer.h"
#include "ks_core/base/taken_from_thread.h"
#include "ks_core/models/json_format_error.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <functional>
#include <iterator>
#include <memory>

namespace app::subsonic {

namespace {

// A literal plus is percent-encoded first, so the pluses put in afterwards can only mean spaces:
// "a b+c" becomes "a+b%2Bc".
QByteArray formEncoded(const QString& text) {
    return QUrl::toPercentEncoding(text).replace("%20", "+");
}

// The reply's body as text by the character set its Content-Type names: UTF-8 for JSON without
// one, Latin-1 for other types and for character sets the decoder does not know.
QString bodyText(const QByteArray& body, const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray type = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        // The name is matched in any letter case and 8 is the length of "charset=". Quotes are
        // dropped, so `charset="utf-8"` gives utf-8; if the parameter is repeated, the last one
        // counts.
        if (part.toLower().startsWith("charset=")) charset = part.mid(8).trimmed().replace("\"", "");
    }
    if (charset.isEmpty() && type != "application/json") return QString::fromLatin1(body);
    // Stateless, so that a character cut off at the end of the body counts as an error instead of
    // being held back for a next call.
    QStringDecoder decoder(charset.isEmpty() ? QByteArrayLiteral("UTF-8") : charset, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) return QString::fromLatin1(body);
    // The decoder returns a lazy result. Converting it to QString runs the decoding here, which
    // has to happen before hasError() can tell anything.
    QString text = decoder(body);
    if (decoder.hasError()) throw ks::JsonFormatError(QStringLiteral("The Subsonic answer is not valid text."));
    return text;
}

} // namespace

void addEach(Params& params, const QString& key, const QStringList& values) {
    for (const QString& value : values) params.append({key, value});
}

QUrl normalize(QUrl address) {
    const QString path = address.path();
    // "/music/" becomes "/music" and "/" becomes an empty path, so that `uriFor` can append
    // "/rest/" without doubling the slash.
    if (path.endsWith(u'/')) address.setPath(path.chopped(1));
    return address;
}

Params authFor(const QString& user, const QString& password, QRandomGenerator& random, SignIn signIn) {
    // This form returns before anything is drawn from `random`. The password "abc" is sent as
    // "enc:616263".
    if (signIn == SignIn::password)
        return {{QStringLiteral("u"), user},
                {QStringLiteral("p"), QStringLiteral("enc:") + QString::fromLatin1(password.toUtf8().toHex())},
                {QStringLiteral("v"), QString::fromLatin1(apiVersion)},
                {QStringLiteral("c"), QString::fromLatin1(clientName)},
                {QStringLiteral("f"), QStringLiteral("json")}};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString salt;
    // bounded(36) gives 0 to 35, which covers the 36 digits and never reaches the string's closing
    // zero.
    for (int i = 0; i < 12; ++i) salt += QLatin1Char(digits[random.bounded(36)]);
    // The salt follows the password and both are hashed as UTF-8. The server repeats this hash
    // with the "s" it receives, so the same salt must go into the list below.
    const QByteArray token =
        QCryptographicHash::hash((password + salt).toUtf8(), QCryptographicHash::Md5).toHex();
    return {{QStringLiteral("u"), user},
            {QStringLiteral("t"), QString::fromLatin1(token)},
            {QStringLiteral("s"), salt},
            {QStringLiteral("v"), QString::fromLatin1(apiVersion)},
            {QStringLiteral("c"), QString::fromLatin1(clientName)},
            {QStringLiteral("f"), QStringLiteral("json")}};
}

// Compares part by part as numbers, since as text "9" would sort after "13". "1.10.2" is older
// because 10 < 13; "1.13" has its missing third part read as 0, equals the limit and is not older.
bool predatesTokens(const QString& version) {
    const QStringList parts = version.trimmed().split(u'.');
    for (qsizetype i = 0; i < qsizetype(std::size(tokenApiVersion)); ++i) {
        bool number = false;
        const int part = i < parts.size() ? parts[i].toInt(&number) : 0;
        // An empty version splits into one empty part, which is no number and ends here.
        if (i < parts.size() && !number) return false;
        if (part != tokenApiVersion[i]) return part < tokenApiVersion[i];
    }
    return false;
}

QUrl uriFor(const QUrl& base, const Params& auth, const QString& method, const Params& params) {
    QUrl address = base;
    address.setPath(base.path() + QStringLiteral("/rest/") + method);
    QByteArray query;
    for (const Params* list : {&auth, &params}) {
        for (const auto& [key, value] : *list) {
            if (!query.isEmpty()) query += '&';
            query += formEncoded(key) + '=' + formEncoded(value);
        }
    }
    // The text is already percent-encoded ASCII, so Latin-1 loses nothing and strict mode takes it
    // without trying to mend percent signs.
    address.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    address.setFragment({});
    return address;
}

namespace {

// The answer's JSON, parsed where `parseOn` says. Fails with UnreadableAnswer.
QCoro::Task<nlohmann::ordered_json> parsed(QByteArray body, QByteArray contentType, ParseOn parseOn) {
    if (parseOn == ParseOn::thisThread) co_return parseAnswer(body, contentType);
    // A body of 70,000 bytes takes this branch; one of 10,000 or 300,000 goes on to `decode`,
    // which is given the upper bound as its own threshold.
    if (body.size() >= apartAnswerBytes && body.size() < largeAnswerBytes) {
        std::function<nlohmann::ordered_json()> parse = [body, contentType] { return parseAnswer(body, contentType); };
        co_return co_await ks::takeFromNewThread(std::move(parse));
    }
    // Named, not a temporary inside the co_await: GCC 12 destroys such a temporary twice.
    const JsonAnswer::TextOf textOf = [contentType](const QByteArray& bytes) { return bodyText(bytes, contentType); };
    co_return co_await JsonAnswer::decode(body, textOf, largeAnswerBytes);
}

} // namespace

nlohmann::ordered_json parseAnswer(const QByteArray& body, const QByteArray& contentType) {
    return JsonAnswer::parseText(bodyText(body, contentType));
}

QCoro::Task<Fetched> fetch(QNetworkAccessManager& http, QUrl address, QString method, int timeoutMs) {
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutMs);
    // Let go of later: a reply aborted while it is awaited finishes inside abort(), which goes on
    // using it after this coroutine has resumed and ended.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(http.get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    // In place before the wait begins and emptied only after it ends. Being declared after
    // `reply`, it is also destroyed before the reply is let go of.
    AnswerBody arriving(*reply, AnswerLimit::readBytes);
    co_await reply.get();
    Fetched fetched;
    try {
        // Taken before the transport check, so that an answer past the limit is told as unreadable
        // and not as a network failure.
        fetched.body = arriving.take();
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
    ensureAnswered(*reply, address.host(), method);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without a status code gives an invalid variant, which reads as 0 and fails here too.
    if (status.toInt() != 200) throw SubsonicHttpException(method, status.toInt());
    fetched.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    co_return fetched;
}

nlohmann::ordered_json envelopeOf(nlohmann::ordered_json answer) {
    if (!answer.is_object()) throw ks::JsonFormatError(QStringLiteral("Not a Subsonic answer"));
    // Starts as an empty object, so the lookups below work even when "subsonic-response" is
    // missing. Such an answer ends as a SubsonicException with code -1 and no message.
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    if (auto found = answer.find("subsonic-response"); found != answer.end() && found->is_object())
        envelope = std::move(*found);
    if (const auto statusText = envelope.find("status");
        statusText != envelope.end() && statusText->is_string() && statusText->get<std::string>() == "ok")
        return envelope;
    int code = -1;
    QString message;
    if (const auto error = envelope.find("error"); error != envelope.end() && error->is_object()) {
        if (const auto c = error->find("code"); c != error->end() && c->is_number_integer()) code = c->get<int>();
        if (const auto m = error->find("message"); m != error->end() && m->is_string())
            message = QString::fromStdString(m->get<std::string>());
    }
    throw SubsonicException(code, message);
}

QCoro::Task<nlohmann::ordered_json> call(QNetworkAccessManager& http, QUrl address, QString method, ParseOn parseOn,
                                         int timeoutMs) {
    const Fetched fetched = co_await fetch(http, std::move(address), method, timeoutMs);
    nlohmann::ordered_json answer;
    try {
        answer = co_await parsed(fetched.body, fetched.contentType, parseOn);
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
    // Outside the try block, so an error envelope keeps its own exception type and message.
    co_return envelopeOf(std::move(answer));
}

} // namespace app::subsonic

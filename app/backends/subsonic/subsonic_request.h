#pragma once

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

class QNetworkAccessManager;

namespace app::subsonic {

// The parameters of one request in the order they are sent; a list is sent as one pair per value.
using Params = QList<QPair<QString, QString>>;

inline constexpr char clientName[] = "Kestrand";
inline constexpr char apiVersion[] = "1.16.1";
// Answers from this size on are parsed away from the UI thread, as UTF-8.
inline constexpr qsizetype largeAnswerBytes = 262'144;
// Answers from this size up to the large ones are read by their declared character set as on the
// UI thread, but on a worker of their own: their parse would hold the UI thread too long.
inline constexpr qsizetype apartAnswerBytes = 65'536;

// Appends one pair per value under the same key.
void addEach(Params& params, const QString& key, const QStringList& values);

// The address with one trailing "/" taken off its path.
QUrl normalize(QUrl address);

// How the server is signed in to: with a token made from the password and a fresh salt, or, on a
// server that takes no tokens, with the password itself in the API's "enc:" form.
enum class SignIn { token, password };

// "u", "t" (md5 of the password and the salt), "s" (12 characters of base 36), "v", "c", "f", in
// this order, with a fresh salt drawn from `random`; signing in with the password, "u", "p"
// ("enc:" and the password's UTF-8 bytes in lower-case hexadecimal), "v", "c", "f".
Params authFor(const QString& user, const QString& password, QRandomGenerator& random, SignIn signIn = SignIn::token);

// The first API version whose servers take tokens.
inline constexpr int tokenApiVersion[] = {1, 13, 0};
// Whether the version a server names ("1.10.2") is older than the one that brought tokens; a
// version that is missing or does not read as numbers is not.
bool predatesTokens(const QString& version);

// "<base path>/rest/<method>" with the authentication parameters and then the method's, encoded as
// a form; the base's own query is replaced.
QUrl uriFor(const QUrl& base, const Params& auth, const QString& method, const Params& params = {});

// Where the answer's JSON is parsed: on the UI thread, which hands large answers to a worker, or
// right here on a worker's own thread.
enum class ParseOn { uiThread, thisThread };

// How a failure of UnreadableAnswer begins.
inline QString unreadableLead() { return QStringLiteral("The Subsonic answer could not be read"); }

// An answer with status 200, as it came.
struct Fetched {
    QByteArray body;
    QByteArray contentType;
};

// Sends the GET and takes its answer, at most AnswerLimit::readBytes of it. Fails as `call` does
// for a status other than 200 or a server that cannot be reached, and with UnreadableAnswer for
// an answer past the limit.
QCoro::Task<Fetched> fetch(QNetworkAccessManager& http, QUrl address, QString method, int timeoutMs);
// The JSON of a body read by its declared character set. Fails with UnreadableAnswer, or with a
// JsonFormatError for text that is not valid in its character set. Safe on any thread.
nlohmann::ordered_json parseAnswer(const QByteArray& body, const QByteArray& contentType);
// The envelope of an "ok" answer; an error envelope fails with SubsonicException. Safe on any thread.
nlohmann::ordered_json envelopeOf(nlohmann::ordered_json answer);

// Sends the GET and returns the envelope ("subsonic-response") of an "ok" answer. Fails with
// SubsonicHttpException on a status other than 200, with SubsonicException on an error envelope,
// with UnreadableAnswer ("The Subsonic answer could not be read: …") on an answer that is too
// large, not JSON or nested too deeply, and with a NetworkFailure naming the method and host
// (never the address, which carries the token) when the server cannot be reached. Every request
// gives up after `timeoutMs`.
QCoro::Task<nlohmann::ordered_json> call(QNetworkAccessManager& http, QUrl address, QString method,
                                         ParseOn parseOn = ParseOn::uiThread, int timeoutMs = 60'000);

} // namespace app::subsonic

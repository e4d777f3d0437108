#pragma once

// A Subsonic server played by the test HTTP server on 127.0.0.1: each method answers what the test
// sets, wrapped in the "subsonic-response" envelope, after checking the sign-in: a token, and where
// the test lets it a password ("p", plain or in the "enc:" form).

#include "tests/support/test_http_server.h"

#include <QCryptographicHash>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>

namespace kstest {

class SubsonicFake {
public:
    using Json = nlohmann::ordered_json;
    using Query = QUrlQuery;
    // The method's content (merged into the envelope), or a reply of its own.
    using Answer = std::function<TestHttpServer::Reply(const Query&)>;

    static constexpr char user[] = "ann";
    static constexpr char password[] = "s3cret";

    QUrl address() const { return server.url(QStringLiteral("/music/")); }

    // What the fake takes: tokens, or else a token request gets the error `tokenRefusal`; and
    // passwords, or else a request with one gets the error 42.
    bool takesTokens = true;
    int tokenRefusal = 10;
    bool takesPasswords = false;

    static TestHttpServer::Reply ok(Json content = Json::object()) {
        Json body = {{"subsonic-response", {{"status", "ok"}, {"version", "1.16.1"}}}};
        for (auto& [key, value] : content.items()) body["subsonic-response"][key] = value;
        return TestHttpServer::Reply::json(QByteArray::fromStdString(body.dump()));
    }
    static TestHttpServer::Reply error(int code, const char* message) {
        Json body = {{"subsonic-response", {{"status", "failed"}, {"error", {{"code", code}, {"message", message}}}}}};
        return TestHttpServer::Reply::json(QByteArray::fromStdString(body.dump()));
    }

    void on(const QString& method, Answer answer) {
        server.route("GET", QStringLiteral("/music/rest/") + method, [this, answer](const TestHttpServer::Request& request) {
            const QUrlQuery& query = request.query;
            if (query.hasQueryItem(QStringLiteral("p"))) {
                if (!takesPasswords) return error(42, "Provided authentication mechanism not supported");
                QString given = query.queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded);
                if (given.startsWith(QStringLiteral("enc:")))
                    given = QString::fromUtf8(QByteArray::fromHex(given.mid(4).toLatin1()));
                if (query.queryItemValue(QStringLiteral("u")) != QLatin1String(user) || given != QLatin1String(password))
                    return error(40, "Wrong username or password");
                return answer(query);
            }
            if (!takesTokens) return error(tokenRefusal, "Required parameter is missing: p");
            const QString salt = query.queryItemValue(QStringLiteral("s"));
            const QByteArray token = QCryptographicHash::hash((QString::fromLatin1(password) + salt).toUtf8(),
                                                              QCryptographicHash::Md5)
                                         .toHex();
            if (query.queryItemValue(QStringLiteral("u")) != QLatin1String(user) ||
                query.queryItemValue(QStringLiteral("t")).toLatin1() != token || salt.size() != 12)
                return error(40, "Wrong username or password");
            return answer(query);
        });
    }
    void on(const QString& method, Json content) {
        on(method, [content](const Query&) { return ok(content); });
    }

    QList<TestHttpServer::Request> calls(const QString& method) const {
        return server.requestsFor(QStringLiteral("/music/rest/") + method);
    }

    // A server with the given folders that answers ping and getMusicFolders.
    void basics(Json ping = Json::object(), Json folders = Json::array({{{"id", "1"}, {"name", "Music"}}})) {
        on(QStringLiteral("ping"), ping);
        on(QStringLiteral("getMusicFolders"), Json{{"musicFolders", {{"musicFolder", folders}}}});
    }

    TestHttpServer server;
};

inline nlohmann::ordered_json song(const QString& id, const QString& album = QStringLiteral("al1"), int duration = 200) {
    return {{"id", id.toStdString()},
            {"title", ("Song " + id).toStdString()},
            {"artist", "Ann"},
            {"album", "Album"},
            {"albumId", album.toStdString()},
            {"duration", duration},
            {"suffix", "flac"}};
}

} // namespace kstest

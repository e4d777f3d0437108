/*
 * Registers the owner's routes on a FakeKsServer and answers them from plain lists that a test can
 * fill, read and change directly. The constructor adds the routes for whole lists, while each
 * added account, invite or template brings routes for its own id. Handlers end in held(), the one
 * place where a pending refusal or delay is used up. Handlers that change a list look at the
 * pending refusal first, so a refused request leaves the lists as they were.
 */
#pragma once

// The owner's side of the fake KS Server: accounts, invite codes, access templates, pairing
// offers and reset codes kept in memory and changed by the routes as a real server would, with
// scripted refusals and slow answers.

#include "tests/app/backends/ksserver/fake_ks_server.h"

#include <QDateTime>
#include <QSet>

#include <deque>
#include <vector>

namespace kstest {

// The route handlers capture this object's address, so it has to stay in place and alive for as
// long as the server may receive requests for these routes.
class FakeKsPeople {
public:
    using Json = nlohmann::ordered_json;
    using Reply = TestTlsServer::Reply;

    explicit FakeKsPeople(FakeKsServer& server) : server_(server) {
        TestTlsServer& tls = server_.tls();
        tls.route("GET", "/v1/users", [this](const auto&) { return held(Json{{"items", users}}); });
        tls.route("GET", "/v1/invites", [this](const auto&) { return held(Json{{"items", invites}}); });
        tls.route("POST", "/v1/invites", [this](const auto& request) { return makeInvite(request); });
        tls.route("GET", "/v1/access-templates", [this](const auto&) { return held(Json{{"items", templates}}); });
        tls.route("POST", "/v1/access-templates", [this](const auto& request) { return makeTemplate(request); });
        tls.route("POST", "/v1/pairing-offers", [this](const auto&) { return offer(); });
    }

    // Adds an account or a code as the server lists it, with the routes that act on it.
    void addUser(Json user) {
        // The id is copied out before the move below empties the object. The routes keep this id,
        // not a pointer, because the vector may move its items when it grows.
        const QString id = QString::fromStdString(user["id"].get<std::string>());
        users.push_back(std::move(user));
        routeUser(id);
    }
    void addInvite(Json invite) {
        const QString id = QString::fromStdString(invite["id"].get<std::string>());
        invites.push_back(std::move(invite));
        routeInvite(id);
    }
    void addTemplate(const QString& name, const Json& access) {
        // Templates and invites share one counter, so a template made first is t1 and an invite
        // made next is i2.
        const QString id = QStringLiteral("t%1").arg(++made_);
        templates.push_back(Json{{"id", id.toStdString()}, {"name", name.toStdString()}, {"access", access}});
        routeTemplate(id);
    }

    // The next request of the owner's routes is answered with this instead.
    void refuseNext(int status, const char* code, const char* title = nullptr) {
        // Without a title the body holds only the code. A second call before the next request
        // replaces the first refusal, since only one is kept.
        Json body{{"code", code}};
        if (title) body["title"] = title;
        refusal_ = Reply::json(QByteArray::fromStdString(body.dump()), status);
    }
    // The next answers of these routes wait that long, in order.
    std::deque<int> delays;

    std::vector<Json> users;
    std::vector<Json> invites;
    std::vector<Json> templates;
    // What the next pairing offers answer: link and expiry, in order; the last one repeats.
    std::vector<std::pair<QString, QDateTime>> offers{
        {QStringLiteral("kestrand:pair?id=den&s=one-time-secret&a=https%3A%2F%2F127.0.0.1%3A3650%2F"),
         QDateTime::currentDateTimeUtc().addSecs(300)}};
    // Counts refused offers too, because offer() raises it before held() looks at the refusal.
    int offersMade = 0;
    QString resetCode = QStringLiteral("RST-7KQ2-M9PX");
    QDateTime resetUntil = QDateTime(QDate(2026, 12, 24), QTime(12, 0), Qt::UTC);

private:
    // An empty body reads as an empty object, while malformed JSON throws.
    static Json bodyOf(const TestTlsServer::Request& request) {
        return request.body.isEmpty() ? Json::object() : Json::parse(request.body.toStdString());
    }
    // Every answer of these routes passes through here exactly once, so one request uses up at
    // most one refusal and one delay. The delay is set after the refusal has replaced the reply,
    // so a refusal can be slow as well.
    Reply held(const Json& body, int status = 200) {
        Reply reply = Reply::json(QByteArray::fromStdString(body.dump()), status);
        if (refusal_) {
            reply = *refusal_;
            refusal_.reset();
        }
        if (!delays.empty()) {
            reply.delayMs = delays.front();
            delays.pop_front();
        }
        return reply;
    }
    // The pointer goes into the vector itself, so writing through it changes the stored item. It
    // holds only until the list next grows or shrinks.
    static Json* withId(std::vector<Json>& list, const QString& id) {
        for (Json& item : list)
            if (item["id"] == id.toStdString()) return &item;
        return nullptr;
    }
    static void removeId(std::vector<Json>& list, const QString& id) {
        std::erase_if(list, [&id](const Json& item) { return item["id"] == id.toStdString(); });
    }

    Reply makeInvite(const TestTlsServer::Request& request) {
        // The empty object is never sent: held() puts the refusal in its place. Returning here
        // keeps a refused request from using a number or adding an invite.
        if (refusal_) return held(Json::object());
        const Json body = bodyOf(request);
        const QString id = QStringLiteral("i%1").arg(++made_);
        // The number is padded to four digits, so the second item made gives i2 with the code
        // KS-0002-7QX4.
        Json invite{{"id", id.toStdString()},
                    {"code", QStringLiteral("KS-%1-7QX4").arg(made_, 4, 10, QChar(u'0')).toStdString()},
                    {"madeAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()}};
        if (body.contains("forName")) invite["forName"] = body["forName"];
        // A body without "lasts" also gets the seven days; only "never" leaves the expiry out.
        if (body.value("lasts", "") != "never")
            invite["expiresAt"] = QDateTime::currentDateTimeUtc().addDays(7).toString(Qt::ISODate).toStdString();
        if (body.contains("access")) invite["access"] = body["access"];
        addInvite(invite);
        return held(invite, 201);
    }
    Reply makeTemplate(const TestTlsServer::Request& request) {
        if (refusal_) return held(Json::object());
        const Json body = bodyOf(request);
        // The body must carry both "name" and "access", since reading a const object does not add
        // a missing key.
        addTemplate(QString::fromStdString(body["name"].get<std::string>()), body["access"]);
        return held(templates.back(), 201);
    }
    Reply offer() {
        // The index stops at the last entry: with two offers, calls one to three take entries 0, 1
        // and 1. The list must not be empty, or size() - 1 wraps round.
        const auto& [link, expires] = offers[std::min<size_t>(offersMade, offers.size() - 1)];
        ++offersMade;
        return held(Json{{"link", link.toStdString()}, {"expires", expires.toString(Qt::ISODateWithMs).toStdString()}});
    }

    void routeUser(const QString& id) {
        TestTlsServer& tls = server_.tls();
        const QString path = QStringLiteral("/v1/users/") + id;
        tls.route("DELETE", path, [this, id](const auto&) {
            if (refusal_) return held(Json::object());
            // Removing an id that is already gone changes nothing and is still answered with 204.
            // The route stays registered after the removal.
            removeId(users, id);
            return held(Json::object(), 204);
        });
        tls.route("PUT", path + QStringLiteral("/access"), [this, id](const auto& request) {
            if (refusal_) return held(Json::object());
            // Looked up on each request, as the account may have been deleted since its routes
            // were added.
            Json* user = withId(users, id);
            if (!user) return held(Json{{"code", "user.unknown"}}, 404);
            (*user)["access"] = bodyOf(request);
            return held((*user)["access"]);
        });
        tls.route("POST", path + QStringLiteral("/reset-code"), [this, id](const auto&) {
            if (refusal_) return held(Json::object());
            // The expiry is also written to the listed account, so the next GET of the users shows
            // that a reset is open.
            if (Json* user = withId(users, id)) (*user)["resetExpiresAt"] = resetUntil.toString(Qt::ISODate).toStdString();
            return held(Json{{"code", resetCode.toStdString()}, {"expiresAt", resetUntil.toString(Qt::ISODate).toStdString()}});
        });
    }
    void routeInvite(const QString& id) {
        TestTlsServer& tls = server_.tls();
        const QString path = QStringLiteral("/v1/invites/") + id;
        tls.route("DELETE", path, [this, id](const auto&) {
            if (refusal_) return held(Json::object());
            removeId(invites, id);
            return held(Json::object(), 204);
        });
        tls.route("PUT", path + QStringLiteral("/access"), [this, id](const auto& request) {
            if (refusal_) return held(Json::object());
            Json* invite = withId(invites, id);
            if (!invite) return held(Json{{"code", "invite.unknown"}}, 404);
            (*invite)["access"] = bodyOf(request);
            return held((*invite)["access"]);
        });
    }
    void routeTemplate(const QString& id) {
        TestTlsServer& tls = server_.tls();
        const QString path = QStringLiteral("/v1/access-templates/") + id;
        tls.route("PATCH", path, [this, id](const auto& request) {
            if (refusal_) return held(Json::object());
            Json* kept = withId(templates, id);
            if (!kept) return held(Json{{"code", "template.unknown"}}, 404);
            (*kept)["access"] = bodyOf(request)["access"];
            return held(*kept);
        });
        tls.route("DELETE", path, [this, id](const auto&) {
            if (refusal_) return held(Json::object());
            removeId(templates, id);
            return held(Json::object(), 204);
        });
    }

    FakeKsServer& server_;
    std::optional<Reply> refusal_;
    int made_ = 0;
};

} // namespace kstest

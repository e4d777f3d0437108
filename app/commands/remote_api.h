#pragma once

#include "app/state/app_settings.h" // cleanPort, the port rule of the settings

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace app {

// One command as the remote control lists it.
struct RemoteCommand {
    QString id;
    QString label;
    QString group;
    bool enabled = false;

    nlohmann::ordered_json toJson() const; // {"id", "label", "group", "enabled"}
    friend bool operator==(const RemoteCommand&, const RemoteCommand&) = default;
};

// What a request's method and path ask for.
struct RemoteList {
    friend bool operator==(const RemoteList&, const RemoteList&) = default;
};
struct RemoteRun {
    QString id;
    friend bool operator==(const RemoteRun&, const RemoteRun&) = default;
};
struct RemoteUnknown {
    friend bool operator==(const RemoteUnknown&, const RemoteUnknown&) = default;
};
struct RemoteWrongMethod {
    friend bool operator==(const RemoteWrongMethod&, const RemoteWrongMethod&) = default;
};
using RemoteRoute = std::variant<RemoteList, RemoteRun, RemoteUnknown, RemoteWrongMethod>;

// What the remote control makes of one request, besides its token.
struct RemoteRequest {
    bool hasOrigin = false;   // the request carries an "Origin" header: a web page sent it
    bool hostAllowed = false; // its Host names this computer's loopback address at the listening port
    QByteArray method;
    QString token;            // the token it carries (tokenOf)
    QStringList segments;     // the path's segments, each decoded
};

// The answer to a request, and the command it runs when there is one.
struct RemoteAnswer {
    int status = 0;
    nlohmann::ordered_json body;
    std::optional<QString> run;
};

// The token a request carries: the token header when it is not empty; else the text after
// "Bearer" and its blanks in the Authorization value (the word in any case); else the query's
// token; else the empty text.
QString tokenOf(const QString& authorization, const QString& headerToken, const QString& queryToken);
// Whether the given token is the expected one, in a time that depends only on the expected
// token's length. An empty expected token never matches.
bool tokenMatches(const QString& given, const QString& expected);
// The route of a method and the path's segments.
RemoteRoute routeOf(const QByteArray& method, const QStringList& segments);
// Whether a request's Host value names 127.0.0.1 or localhost at the port: what a page that
// reached the port through a name of its own (a re-bound DNS name) cannot send.
bool hostAllowed(const QByteArray& host, int port);
// The path segments of a request target, each percent-decoded as UTF-8 ("/v1/commands/" gives
// "v1", "commands" and an empty segment), and the query's token.
QStringList pathSegmentsOf(const QByteArray& target);
QString queryTokenOf(const QByteArray& target);

// The status, the JSON body and the command to run for a request, from the commands offered now
// and the token in use; the first rule that applies answers: a web page's request 403, a token
// that does not match 401, a known address with a method it does not take 405, an unknown address
// 404, an id that is not offered 404, a command that can run 202 (and it runs), one that cannot
// 409, the list 200.
RemoteAnswer remoteAnswer(const QList<RemoteCommand>& commands, const RemoteRequest& request, const QString& expectedToken);

} // namespace app

/*
 * Turns the parts of an HTTP request into an answer, without touching a socket or running a
 * command. The target is split into path segments and a query token, and one token is picked from
 * the places a request can carry it. The checks then go from origin and host to token, route and
 * command, and the first that fails decides. A command to run is only named in the answer, so
 * acting on it is left to the caller.
 */
#include "app/commands/remote_api.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace app {
namespace {

using nlohmann::ordered_json;

ordered_json remoteError(const QString& text) {
    ordered_json body = ordered_json::object();
    body["error"] = text.toStdString();
    return body;
}

RemoteAnswer remoteRefusal(int status, const QString& text) {
    return RemoteAnswer{status, remoteError(text), std::nullopt};
}

QByteArray pathOfTarget(const QByteArray& target) {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

} // namespace

ordered_json RemoteCommand::toJson() const {
    ordered_json json = ordered_json::object();
    json["id"] = id.toStdString();
    json["label"] = label.toStdString();
    json["group"] = group.toStdString();
    json["enabled"] = enabled;
    return json;
}

QString tokenOf(const QString& authorization, const QString& headerToken, const QString& queryToken) {
    if (!headerToken.isEmpty()) return headerToken;
    // The capture takes all that follows the blanks; the word alone does not match and falls
    // through to the query's token.
    static const QRegularExpression bearer(QStringLiteral("^bearer\\s+(.+)$"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = bearer.match(authorization); match.hasMatch()) return match.captured(1);
    return queryToken;
}

bool tokenMatches(const QString& given, const QString& expected) {
    // Without this, two empty texts would leave a difference of 0 and match.
    if (expected.isEmpty()) return false;
    // Unequal lengths set bits that the loop can only add to. Given "abcd" for "abc", 4 ^ 3 = 7
    // stays although the first three characters agree.
    qsizetype difference = given.size() ^ expected.size();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char16_t other = i < given.size() ? given.at(i).unicode() : u'\0';
        difference |= expected.at(i).unicode() ^ other;
    }
    return difference == 0;
}

RemoteRoute routeOf(const QByteArray& method, const QStringList& segments) {
    const bool commands = segments.size() >= 2 && segments.at(0) == QLatin1String("v1") &&
                          segments.at(1) == QLatin1String("commands");
    if (!commands || segments.size() > 4) return RemoteUnknown{};
    if (segments.size() == 2) return method == "GET" ? RemoteRoute(RemoteList{}) : RemoteRoute(RemoteWrongMethod{});
    // A trailing slash counts as an empty id: "/v1/commands/" is a wrong method for GET, and for
    // POST a run of "", which no offered command matches.
    if (segments.size() == 3)
        return method == "POST" ? RemoteRoute(RemoteRun{segments.at(2)}) : RemoteRoute(RemoteWrongMethod{});
    // Judged before the method, so another fourth segment is unknown whatever the method.
    if (segments.at(3) != QLatin1String("run")) return RemoteUnknown{};
    return method == "GET" || method == "POST" ? RemoteRoute(RemoteRun{segments.at(2)}) : RemoteRoute(RemoteWrongMethod{});
}

bool hostAllowed(const QByteArray& host, int port) {
    const QByteArray lower = host.trimmed().toLower();
    // The port is required: at port 8080 "LocalHost:8080" passes, while "localhost" alone does
    // not.
    const QByteArray suffix = ':' + QByteArray::number(port);
    return lower == "127.0.0.1" + suffix || lower == "localhost" + suffix;
}

QStringList pathSegmentsOf(const QByteArray& target) {
    QByteArray path = pathOfTarget(target);
    if (path.startsWith('/')) path.remove(0, 1);
    QStringList segments;
    // Splitting an empty path would give one empty segment instead of none.
    if (path.isEmpty()) return segments;
    // Split first, decoded after, so an encoded slash ("%2F") stays inside its segment.
    for (const QByteArray& segment : path.split('/')) segments.append(QUrl::fromPercentEncoding(segment));
    return segments;
}

QString queryTokenOf(const QByteArray& target) {
    const qsizetype mark = target.indexOf('?');
    if (mark < 0) return {};
    const QUrlQuery query(QString::fromUtf8(target.mid(mark + 1)));
    return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

RemoteAnswer remoteAnswer(const QList<RemoteCommand>& commands, const RemoteRequest& request, const QString& expectedToken) {
    if (request.hasOrigin || !request.hostAllowed) return remoteRefusal(403, QStringLiteral("Requests from web pages are refused."));
    // Checked before the route, so a caller without the token cannot learn which addresses or
    // commands exist.
    if (!tokenMatches(request.token, expectedToken)) return remoteRefusal(401, QStringLiteral("A valid token is required."));
    const RemoteRoute route = routeOf(request.method, request.segments);
    if (std::holds_alternative<RemoteWrongMethod>(route)) return remoteRefusal(405, QStringLiteral("Method not allowed."));
    if (std::holds_alternative<RemoteUnknown>(route)) return remoteRefusal(404, QStringLiteral("Not found."));
    if (const auto* run = std::get_if<RemoteRun>(&route)) {
        const auto offered = std::find_if(commands.begin(), commands.end(),
                                          [run](const RemoteCommand& command) { return command.id == run->id; });
        if (offered == commands.end()) return remoteRefusal(404, QStringLiteral("No command \"%1\".").arg(run->id));
        if (!offered->enabled)
            return remoteRefusal(409, QStringLiteral("\"%1\" is not available right now.").arg(offered->label));
        ordered_json body = ordered_json::object();
        body["ok"] = true;
        body["id"] = run->id.toStdString();
        return RemoteAnswer{202, std::move(body), run->id};
    }
    // Only the list route gets here; the other three have returned above.
    ordered_json list = ordered_json::array();
    for (const RemoteCommand& command : commands) list.push_back(command.toJson());
    ordered_json body = ordered_json::object();
    body["commands"] = std::move(list);
    return RemoteAnswer{200, std::move(body), std::nullopt};
}

} // namespace app

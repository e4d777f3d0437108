/*
 * Turns recorded connection errors and server addresses into text that can be shown to the user.
 * describeIssue reduces a raw error to one of a few fixed sentences by testing the causes in a set
 * order, and passes other messages on as sentences. shownAddress cuts an address into scheme,
 * authority and rest to drop the sign-in and mask the query, while middleTruncatePath shortens an
 * address by asking its caller what fits. The functions share only constants and patterns that are
 * built once, so they can be called in any order.
 */
#include "app/ui/shell/scope/scope_texts.h"

#include "app/backends/plex/plex_auth.h"

#include <QRegularExpression>
#include <QStringList>

namespace app {
namespace {

constexpr auto anyCase = QRegularExpression::CaseInsensitiveOption;
const QString ellipsis = QStringLiteral("\u2026");
// What stands for a query value that may be a key or a password.
const QString maskedValue = QStringLiteral("\u2022\u2022\u2022");

// Empty text would come back as a lone "."; describeIssue returns before it gets here with one.
QString sentence(const QString& text) {
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!'))) return text;
    return text + QLatin1Char('.');
}

bool containsAny(const QString& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (text.contains(QLatin1String(part))) return true;
    return false;
}

// Takes the query without its "?". Only the first "=" of a pair divides it, so a value that holds
// "=" is masked whole, and pairs with no value stay as they are: "a=1&b=&c" becomes "a=•••&b=&c".
QString maskQuery(const QString& query) {
    QStringList pairs = query.split(QLatin1Char('&'));
    for (QString& pair : pairs) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals >= 0 && equals < pair.size() - 1) pair = pair.left(equals + 1) + maskedValue;
    }
    return pairs.join(QLatin1Char('&'));
}

} // namespace

QString manageSourcesMissing() {
    return QStringLiteral("Managing sources isn’t available in this version yet: it comes with the settings.");
}

QString signInAgainMissing() {
    return QStringLiteral("Signing in again isn’t available in this version yet: it comes with the settings.");
}

QString describeIssue(const std::optional<QString>& error, const std::optional<QString>& plexAccountHost) {
    const QString noAnswer = QStringLiteral("The server did not respond.");
    const QString text = error.value_or(QString()).trimmed();
    if (text.isEmpty()) return noAnswer;
    const QString lower = text.toLower();
    // Only texts with one of these two prefixes are sorted into causes further down. Any other
    // text is shown in its own words, unless it says that some host can't be reached.
    if (!lower.startsWith(QLatin1String("could not connect:")) && !lower.startsWith(QLatin1String("could not read libraries on"))) {
        static const QRegularExpression cantReach(QStringLiteral("^can't reach (.+)$"),
                                                  anyCase | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch reach = cantReach.match(text);
        if (reach.hasMatch()) {
            // The host is kept in the message only when it is the account service's. For any
            // other, "Can't reach nas.local" becomes the plain "did not respond" sentence. A host
            // passed in as empty does not fall back to the standard one; it matches nothing.
            const QString host = plexAccountHost.value_or(PlexAccountSites::standard().service.host());
            if (host.isEmpty() || !reach.captured(1).startsWith(host, Qt::CaseInsensitive)) return noAnswer;
        }
        return sentence(text);
    }
    // These three patterns run on the lower-cased copy without the case option, so they must be
    // written in lower case. The word boundaries keep "ssl" from matching inside a word such as
    // "hassle".
    static const QRegularExpression refusedSignIn(QStringLiteral("failed \\(40[13]\\)|subsonic error 4[01]\\b"));
    static const QRegularExpression secureWords(QStringLiteral("\\b(tls|ssl)\\b"));
    static const QRegularExpression serverError(QStringLiteral("failed \\(5\\d\\d\\)"));
    // The first cause that matches wins, so the order matters: "handshake timed out" is reported
    // as a timeout and not as a failed secure connection.
    if (containsAny(lower, {"timeout", "timed out"})) return QStringLiteral("Timed out. The server did not respond.");
    if (containsAny(lower, {"refused", "errno = 111", "errno = 1225"})) return QStringLiteral("The server refused the connection.");
    if (containsAny(lower, {"host lookup", "no address associated", "errno = 11001"}))
        return QStringLiteral("The address was not found. Check the name and your network.");
    if (refusedSignIn.match(lower).hasMatch() ||
        containsAny(lower, {"unauthorized", "forbidden", "did not accept the user name or password",
                            "does not accept this way of signing in"}))
        return QStringLiteral("The server did not accept the sign-in.");
    if (containsAny(lower, {"certificate", "handshake"}) || secureWords.match(lower).hasMatch())
        return QStringLiteral("A secure connection could not be made.");
    if (serverError.match(lower).hasMatch()) return QStringLiteral("The server answered with an error.");
    return noAnswer;
}

QString clockTime(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("HH:mm")); }

QString issueTitle(const std::optional<QDateTime>& downSince) {
    if (!downSince) return QStringLiteral("Not reachable");
    return QStringLiteral("Not reachable since ") + clockTime(*downSince);
}

QString shownAddress(const QString& url) {
    // The scheme, the authority (up to the first "/", "?" or "#") and the rest. Only the
    // authority can carry a sign-in; an "@" in the path or the query is part of them.
    static const QRegularExpression parts(QStringLiteral("^([a-z][a-z0-9+.-]*://)?([^/?#]*)(.*)$"),
                                          anyCase | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = parts.match(url);
    if (!match.hasMatch()) return url;
    QString authority = match.captured(2);
    // The last "@" ends the sign-in, so a password that itself holds an "@" is dropped whole:
    // "user:p@ss@nas:4533" leaves "nas:4533".
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) authority = authority.mid(at + 1);
    QString rest = match.captured(3);
    if (const qsizetype question = rest.indexOf(QLatin1Char('?')); question >= 0) {
        const qsizetype hash = rest.indexOf(QLatin1Char('#'), question);
        // The query ends at the fragment or at the end of the text. In "/rest?u=a#top" the "?" is
        // at 5 and the "#" at 9, so the three characters "u=a" are masked and "#top" is put back
        // unchanged.
        const qsizetype end = hash < 0 ? rest.size() : hash;
        rest = rest.left(question + 1) + maskQuery(rest.mid(question + 1, end - question - 1)) + rest.mid(end);
    }
    return match.captured(1) + authority + rest;
}

QString middleTruncatePath(const QString& path, const std::function<bool(const QString&)>& fits) {
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*://"), anyCase);
    QString plain = path;
    plain.remove(scheme);
    if (fits(plain)) return plain;
    const qsizetype slash = plain.indexOf(QLatin1Char('/'));
    // With no path there is nothing to take out, so the host comes back even when it does not fit.
    if (slash < 0) return plain;
    const QString head = plain.left(slash);
    const QStringList segments = plain.mid(slash + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString middle = QStringLiteral("/") + ellipsis + QStringLiteral("/");
    QStringList kept;
    // Segments are added from the end while the result still fits. With room for 9 characters,
    // "nas/a/b/c/d" (11) tries "nas/…/d" (7), then "nas/…/c/d" (9), and stops at "nas/…/b/c/d"
    // (11).
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        const QString candidate = head + middle + (QStringList{segments[i]} + kept).join(QLatin1Char('/'));
        // The fit is not asked for the last segment, so the result can still be too wide when that
        // segment is long.
        if (!kept.isEmpty() && !fits(candidate)) break;
        kept.prepend(segments[i]);
    }
    // When every segment was kept, the ellipsis would stand for nothing, so the plain address is
    // returned although it did not fit.
    if (kept.size() < segments.size()) return head + middle + kept.join(QLatin1Char('/'));
    return plain;
}

} // namespace app

/*
 * Sorts reading failures into kinds by their wording and prepares error texts to be stored or
 * logged. The tests compare literal text, so a reworded failure falls out of its kind.
 */
#include "app/core/file_tags/failure_texts.h"

#include <QRegularExpression>

namespace app {

bool isServerTrouble(const QString& failure) {
    // Anchored at both ends, so "HTTP 503" matches and "HTTP 5030" does not.
    static const QRegularExpression http5xx(QStringLiteral("^HTTP 5\\d\\d$"));
    return failure == u"Timed out" || failure.startsWith(QStringLiteral("Network:")) || failure == u"HTTP 429" ||
           failure == u"HTTP 401" || failure == u"HTTP 403" || http5xx.match(failure).hasMatch();
}

bool isFileFault(const QString& failure) {
    return failure.startsWith(QStringLiteral("Unreadable:")) || failure.startsWith(QStringLiteral("Needs more than")) ||
           failure == u"Read past the end of the file";
}

QString briefOf(const QString& text) {
    // Folded before the cut, so that runs of white space do not use up the 200 characters. With
    // the dots a cut text has 203.
    const QString folded = text.simplified();
    if (folded.size() <= 200) return folded;
    return folded.left(200) + QStringLiteral("...");
}

QString withoutSecrets(const QString& text) {
    // scheme://[user[:password]@]host[:port][/path][?query][#fragment]
    static const QRegularExpression address(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)(?:[^\\s/?#@]*@)?([^\\s/?#]*)([^\\s?#]*)(?:\\?[^\\s#]*)?(?:#\\S*)?"));
    // Names servers give their tokens and keys, where they stand outside an address.
    static const QRegularExpression bare(
        QStringLiteral("((?:X-Plex-Token|X-Emby-Token|X-MediaBrowser-Token|api_key|ApiKey|access_token|token|password)"
                       "\\s*[=:]\\s*)[^\\s&,;\"']+"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // Puts back the scheme, the host with its port and the path; the other parts are matched
    // without being captured and so vanish.
    out.replace(address, QStringLiteral("\\1\\2\\3"));
    // Keeps the name and its separator: "token = abc" becomes "token = …".
    out.replace(bare, QStringLiteral("\\1…"));
    return out;
}

} // namespace app

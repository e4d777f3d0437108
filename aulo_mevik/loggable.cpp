/*
 * Cuts addresses down for the debug log: withoutSecrets passes each address it finds in a text
 * through loggableUri, while logLine writes its text as given, so callers must cut it first.
 */
#include "aulo_mevik/loggable.h"

#include "ks_core/base/log.h"

#include <QRegularExpression>
#include <QUrl>

namespace aulo {

QString loggableUri(const QString& uri) {
    if (!uri.contains(QLatin1String("://"))) return uri;
    const QUrl url(uri);
    // An address that does not parse or names no host is cut as plain text, at the first question
    // mark or hash.
    if (!url.isValid() || url.host().isEmpty()) return uri.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString withoutSecrets(const QString& text) {
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s'\"<>]+"));
    QString out;
    qsizetype from = 0;
    for (auto match = address.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        // Sentence marks after an address are not part of it.
        QString uri = found.captured();
        qsizetype end = found.capturedEnd();
        // A match ending in ")." loses two characters and end steps back by two, so both marks are
        // copied with the text that follows.
        while (!uri.isEmpty() && QStringLiteral(".,;:!)").contains(uri.back())) {
            uri.chop(1);
            --end;
        }
        out += text.mid(from, found.capturedStart() - from);
        out += loggableUri(uri);
        from = end;
    }
    out += text.mid(from);
    return out;
}

void logLine(const char* logger, const char* level, const QString& text) {
    ks::debugLog(QStringLiteral("%1 %2: %3").arg(QLatin1String(logger), QLatin1String(level), text));
}

} // namespace aulo

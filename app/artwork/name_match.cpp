#include "app/artwork/name_match.h"

#include "app/artwork/fold_name.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace app {

namespace {

const QSet<QString>& editionWords() {
    static const QSet<QString> words{
        QStringLiteral("deluxe"),    QStringLiteral("edition"),     QStringLiteral("remaster"),
        QStringLiteral("remastered"), QStringLiteral("expanded"),   QStringLiteral("anniversary"),
        QStringLiteral("bonus"),     QStringLiteral("reissue"),     QStringLiteral("version"),
        QStringLiteral("special"),   QStringLiteral("collector"),   QStringLiteral("collectors"),
        QStringLiteral("mono"),      QStringLiteral("stereo"),      QStringLiteral("explicit"),
        QStringLiteral("clean"),     QStringLiteral("disc"),        QStringLiteral("cd"),
        QStringLiteral("lp"),        QStringLiteral("ep"),          QStringLiteral("single"),
        QStringLiteral("super")};
    return words;
}

const QRegularExpression& bracketTail() {
    static const QRegularExpression pattern(QStringLiteral("\\s*[\\(\\[]([^\\)\\]]*)[\\)\\]]\\s*$"));
    return pattern;
}

const QRegularExpression& dashTail() {
    static const QRegularExpression pattern(QStringLiteral("\\s+[-\u2013\u2014]\\s+([^-\u2013\u2014]+)$"));
    return pattern;
}

bool namesAnEdition(const QString& remark) {
    const QStringList pieces = foldName(remark).split(u' ');
    for (const QString& piece : pieces)
        if (editionWords().contains(piece)) return true;
    return false;
}

} // namespace

QString toString(NameMatch match) {
    switch (match) {
    case NameMatch::none: return QStringLiteral("NameMatch.none");
    case NameMatch::partial: return QStringLiteral("NameMatch.partial");
    case NameMatch::exact: return QStringLiteral("NameMatch.exact");
    }
    return {};
}

NameMatch matchName(const QString& a, const QString& b) {
    const QString first = foldName(a);
    const QString second = foldName(b);
    if (first.isEmpty() || second.isEmpty()) return NameMatch::none;
    if (first == second) return NameMatch::exact;
    const bool firstShorter = first.size() <= second.size();
    const QString& shorter = firstShorter ? first : second;
    const QString& longer = firstShorter ? second : first;
    if (QString(shorter).remove(u' ').size() < 4) return NameMatch::none;
    const QString inside = QLatin1Char(' ') + longer + QLatin1Char(' ');
    return inside.contains(QLatin1Char(' ') + shorter + QLatin1Char(' ')) ? NameMatch::partial : NameMatch::none;
}

QString stripEdition(const QString& title) {
    QString text = title.trimmed();
    for (;;) {
        QRegularExpressionMatch match = bracketTail().match(text);
        if (!match.hasMatch()) match = dashTail().match(text);
        if (!match.hasMatch() || match.capturedStart() == 0) return text;
        if (!namesAnEdition(match.captured(1))) return text;
        text = text.left(match.capturedStart()).trimmed();
    }
}

QString phrase(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace app

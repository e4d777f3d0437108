#include "app/ui/search_palette/highlighted_title.h"

#include <QList>

#include <utility>

namespace app {

namespace {

// Escapes for styled text, keeping runs of spaces (styled text would fold them into one).
QString escaped(const QString& text) {
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    out.replace(QLatin1Char('\n'), QStringLiteral("&nbsp;"));
    return out;
}

} // namespace

HighlightedTitle HighlightedTitle::of(const QString& title, const QString& query) {
    HighlightedTitle plain{title, {}, {}};
    const QString wanted = query.trimmed().toLower();
    if (wanted.isEmpty()) return plain;
    // The lower-cased title, and for each of its code units the character of the title it came
    // from (where it begins and ends).
    QString lowered;
    QList<std::pair<qsizetype, qsizetype>> from;
    lowered.reserve(title.size());
    from.reserve(title.size());
    for (qsizetype i = 0; i < title.size();) {
        const bool pair = title.at(i).isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        const QString piece = title.mid(i, width).toLower();
        for (qsizetype k = 0; k < piece.size(); ++k) from.append({i, i + width});
        lowered.append(piece);
        i += width;
    }
    const qsizetype at = lowered.indexOf(wanted);
    if (at < 0) return plain;
    const qsizetype start = from.at(at).first;
    const qsizetype end = from.at(at + wanted.size() - 1).second;
    return {title.left(start), title.mid(start, end - start), title.mid(end)};
}

QString HighlightedTitle::styled(const QString& colour) const {
    if (match.isEmpty()) return escaped(before);
    return escaped(before) + QStringLiteral("<u><font color=\"") + colour.toHtmlEscaped() + QStringLiteral("\">") +
           escaped(match) + QStringLiteral("</font></u>") + escaped(after);
}

} // namespace app

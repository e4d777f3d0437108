/*
 * Writes credit entries as styled text or as plain text and reads the entry's index back from a
 * tapped link. The number in a link is the position in the list given to creditLinksText, so it
 * holds only while that list stays the same.
 */
#include "app/ui/fx/text/credit_links_text.h"

namespace app {

namespace {
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}
} // namespace

QString creditLinksText(const QList<CreditEntry>& entries, bool tappable, const QColor& roleColour) {
    QString out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CreditEntry& entry = entries[i];
        if (i > 0) out += QStringLiteral(", ");
        if (tappable) {
            out += QStringLiteral("<a href=\"credit:%1\">%2</a>").arg(i).arg(escaped(entry.name));
        } else {
            out += escaped(entry.name);
        }
        // The role stays outside the link, and an empty role counts as none, so no bare brackets
        // appear.
        if (entry.role && !entry.role->isEmpty()) {
            const QString role = QStringLiteral(" (") + escaped(*entry.role) + QStringLiteral(")");
            if (roleColour.isValid()) out += QStringLiteral("<font color=\"%1\">%2</font>").arg(roleColour.name(), role);
            else out += role;
        }
    }
    return out;
}

int creditLinkIndex(const QString& link) {
    if (!link.startsWith(QLatin1String("credit:"))) return -1;
    bool ok = false;
    // 7 is the length of "credit:", so "credit:2" gives 2 and "credit:x" gives -1.
    const int index = link.mid(7).toInt(&ok);
    return ok ? index : -1;
}

QString creditLinksPlain(const QList<CreditEntry>& entries) {
    QString out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) out += QStringLiteral(", ");
        out += entries[i].name;
        if (entries[i].role && !entries[i].role->isEmpty()) out += QStringLiteral(" (") + *entries[i].role + u')';
    }
    return out;
}

} // namespace app

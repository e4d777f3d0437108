#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace app {

struct CreditEntry {
    QString name;
    std::optional<QString> role;
};

// The text of a credit line ("Ann, Bob (producer)") as the styled text of a QML Text: names are
// links "credit:<index>" when tappable, every outside text is escaped, so a name that looks
// like markup shows as written.
QString creditLinksText(const QList<CreditEntry>& entries, bool tappable, const QColor& roleColour = QColor());
// The index of a tapped entry from its link, or -1.
int creditLinkIndex(const QString& link);
// The plain reading of the line, for accessibility and tests.
QString creditLinksPlain(const QList<CreditEntry>& entries);

} // namespace app

#pragma once

#include <QString>

namespace app {

// The combined library names an item by its source's tag, "~", and the source's own (raw) id.

// The tag of the user's own folders and shares.
inline const QString localFoldersTag = QStringLiteral("f");

// The tag of a tagged id: the text before the first "~" when one comes after the first
// character; empty otherwise.
inline QString tagOfId(const QString& id) {
    const qsizetype tilde = id.indexOf(QLatin1Char('~'));
    return tilde > 0 ? id.left(tilde) : QString();
}

// The source's own id: the text after the first "~" when one comes after the first character;
// else the id unchanged.
inline QString rawOfId(const QString& id) {
    const qsizetype tilde = id.indexOf(QLatin1Char('~'));
    return tilde > 0 ? id.mid(tilde + 1) : id;
}

} // namespace app

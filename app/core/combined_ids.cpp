/*
 * Builds and takes apart ids made of a source tag, a `~` and the source's own id, and joins texts
 * into a readable list.
 */
#include "app/core/combined_ids.h"

namespace app::ids {

QString tag(const QString& tag, const QString& raw) { return tag + QLatin1Char('~') + raw; }

std::optional<QString> tagOf(const QString& id) {
    const qsizetype at = id.indexOf(QLatin1Char('~'));
    // An id without the mark, or with nothing before it, counts as untagged.
    if (at < 1) return std::nullopt;
    return id.left(at);
}

// Only the first mark splits: "s1~a~b" gives "a~b", and an untagged id comes back whole.
QString raw(const QString& id) {
    const qsizetype at = id.indexOf(QLatin1Char('~'));
    if (at < 1) return id;
    return id.mid(at + 1);
}

bool isServerTag(const std::optional<QString>& tag) { return tag && tag->startsWith(QLatin1Char('s')); }

bool isMadeUpArtist(const QString& id) { return raw(id).startsWith(madeUpPrefix); }

} // namespace app::ids

namespace app {

// "a", "b" and "c" give "a, b and c"; an empty list gives an empty text.
QString andList(const QStringList& texts) {
    if (texts.size() < 2) return texts.join(QString());
    return texts.mid(0, texts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + texts.last();
}

} // namespace app

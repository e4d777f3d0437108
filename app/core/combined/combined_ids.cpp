#include "app/core/combined/combined_ids.h"

#include "ks_core/base/case_folding.h"

namespace app::ids {

QString tag(const QString& tag, const QString& raw) {
    // Made at its full length at once: every id handed out passes here.
    QString tagged;
    tagged.reserve(tag.size() + 1 + raw.size());
    tagged.append(tag).append(QLatin1Char('~')).append(raw);
    return tagged;
}

std::optional<QString> tagOf(const QString& id) {
    const qsizetype at = id.indexOf(QLatin1Char('~'));
    if (at < 1) return std::nullopt;
    return id.left(at);
}

QString raw(const QString& id) {
    const qsizetype at = id.indexOf(QLatin1Char('~'));
    if (at < 1) return id;
    return id.mid(at + 1);
}

bool isServerTag(const std::optional<QString>& tag) { return tag && tag->startsWith(QLatin1Char('s')); }

bool isMadeUpArtist(const QString& id) { return raw(id).startsWith(madeUpPrefix); }

namespace {

const QString escapedJoin = QStringLiteral("%_");

QString escaped(QString text) {
    return text.replace(QLatin1Char('%'), QStringLiteral("%25")).replace(QLatin1Char(':'), QStringLiteral("%3A"));
}

QString unescaped(QString text) {
    return text.replace(QStringLiteral("%3A"), QStringLiteral(":")).replace(QStringLiteral("%25"), QStringLiteral("%"));
}

} // namespace

QString madeUpArtistId(const QString& libraryId, const QString& name) {
    const QString rawLibrary = raw(libraryId);
    const QString key = name.trimmed().toLower();
    const QString rest = rawLibrary.contains(QLatin1Char(':')) ? escaped(rawLibrary) + escapedJoin + escaped(key)
                                                               : rawLibrary + QLatin1Char(':') + key;
    return tagOf(libraryId).value_or(QString()) + QLatin1Char('~') + madeUpPrefix + rest;
}

std::optional<MadeUpParts> madeUpParts(const QString& id) {
    const QString rawId = raw(id);
    if (!rawId.startsWith(madeUpPrefix)) return std::nullopt;
    const QString rest = rawId.mid(madeUpPrefix.size());
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    // An id keeps the lowered name it was made with, so that stored ids stay valid; its key is
    // folded as names are matched (folding a lowered name gives the folded name).
    if (colon >= 0) return MadeUpParts{rest.left(colon), ks::caseFolded(rest.mid(colon + 1))};
    const qsizetype join = rest.indexOf(escapedJoin);
    if (join < 0) return std::nullopt;
    return MadeUpParts{unescaped(rest.left(join)), ks::caseFolded(unescaped(rest.mid(join + escapedJoin.size())))};
}

} // namespace app::ids

namespace app {

QString andList(const QStringList& texts) {
    if (texts.size() < 2) return texts.join(QString());
    return texts.mid(0, texts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + texts.last();
}

} // namespace app

/*
 * Turns the text of a pairing link into a KsPairLink, or into nothing. Length and scheme are
 * checked before the URL is parsed, then the word "pair", and the key, secret and addresses last.
 */
#include "app/backends/ksserver/ks_pair_link.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace app {

bool isKsServerKey(const QString& text) {
    static const QRegularExpression key(QStringLiteral("^[0-9a-f]{64}$"));
    return key.match(text).hasMatch();
}

std::optional<KsPairLink> KsPairLink::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() > longestText) return std::nullopt;
    if (!trimmed.startsWith(QLatin1String("kestrand:"), Qt::CaseInsensitive)) return std::nullopt;
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;

    // "pair" right after the scheme is the path; after "//" it is the host.
    QStringList words{url.host(QUrl::FullyDecoded)};
    words.append(url.path(QUrl::FullyDecoded).split(u'/'));
    QString word;
    for (const QString& each : words) {
        if (each.isEmpty()) continue;
        word = each;
        break;
    }
    if (word.compare(QLatin1String("pair"), Qt::CaseInsensitive) != 0) return std::nullopt;

    const QUrlQuery query(url);
    KsPairLink link;
    // Lowercased before the check below, so a key written in capitals is accepted and stored in
    // the one form isKsServerKey knows.
    link.id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).toLower();
    link.secret = query.queryItemValue(QStringLiteral("s"), QUrl::FullyDecoded);
    static const QRegularExpression address(QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+):\d{1,5}$)"));
    // A malformed address is skipped and doesn't spoil the link; parsing fails only when none is
    // left.
    for (const QString& value : query.allQueryItemValues(QStringLiteral("a"), QUrl::FullyDecoded))
        if (address.match(value).hasMatch()) link.addresses.append(value);

    static const QRegularExpression secret(QStringLiteral("^[A-Za-z0-9_-]{16,64}$"));
    if (!isKsServerKey(link.id) || !secret.match(link.secret).hasMatch() || link.addresses.isEmpty())
        return std::nullopt;
    // Cut after the filter, so malformed entries take no place: of ten values with one malformed,
    // nine pass and the first eight stay.
    link.addresses = link.addresses.mid(0, mostAddresses);
    return link;
}

} // namespace app

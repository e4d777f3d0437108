#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// A pairing link that another device of the same user shows:
// "kestrand:pair?id=<server key>&s=<secret>&a=<host:port>&a=...". The key travels with the
// addresses, so the first request to the server is already pinned.
struct KsPairLink {
    QString id;            // the server's key, 64 lowercase hex digits
    QStringList addresses; // 1 to 8, each host (an IPv6 one in brackets), ":" and port
    QString secret;        // 16 to 64 of A-Z, a-z, 0-9, "_" and "-"

    static constexpr qsizetype longestText = 2048;
    static constexpr qsizetype mostAddresses = 8;

    // The link the text holds, or none for anything malformed.
    static std::optional<KsPairLink> parse(const QString& text);

    friend bool operator==(const KsPairLink&, const KsPairLink&) = default;
};

// Whether the text is a server key: 64 lowercase hex digits.
bool isKsServerKey(const QString& text);

} // namespace app

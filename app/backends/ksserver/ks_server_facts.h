#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// What a KS Server says of itself before anyone signs in.
struct KsServerFacts {
    std::optional<QString> serverId; // lower-cased
    QString name;
    bool setUp = true;
    QStringList features;

    bool hasAccounts() const { return features.contains(QStringLiteral("accounts")); }
    bool exchangesCodes() const { return features.contains(QStringLiteral("code-exchange")); }
    bool checksCodes() const { return features.contains(QStringLiteral("code-check")); }
    bool recovers() const { return features.contains(QStringLiteral("recovery")); }
};

} // namespace app

#pragma once

#include "app/backends/ksserver/ks_access.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace app {

// One item offered when an access rule is made.
struct KsRuleChoice {
    KsRuleKind kind = KsRuleKind::genre;
    QString id;    // the server's id; for a genre its name
    QString label; // the name or title as shown
    std::optional<QString> detail; // a second line, may be empty

    friend bool operator==(const KsRuleChoice&, const KsRuleChoice&) = default;
};

// A pairing link the server offers for another device of the same account, and when it runs out.
struct KsPairingOffer {
    QDateTime expires;
    QString link;
};

// One page of the server's turned-off state since a revision.
struct KsStatePage {
    std::vector<nlohmann::ordered_json> items;
    bool more = false;
    qint64 rev = 0;
};

} // namespace app

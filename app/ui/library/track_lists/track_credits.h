#pragma once

#include "ks_core/models/artist_ref.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// One credited name of a row, with its note (an instrument).
struct CreditName {
    ks::ArtistRef artist;
    std::optional<QString> note;
    friend bool operator==(const CreditName&, const CreditName&) = default;
};

// One row of a track's credits: the role label and the names in it.
struct CreditRow {
    QString label;
    QList<CreditName> names;
    friend bool operator==(const CreditRow&, const CreditRow&) = default;
};

// "Composer", "Conductor" … "Other".
QString creditRoleLabel(ks::CreditRole role);

// "Artist" or "Artists" with the track's named artists, then one row per role in the order
// composer … other with its contributors, each repeat of the same name, id and note once.
QList<CreditRow> creditRows(const ks::Track& track);

} // namespace app

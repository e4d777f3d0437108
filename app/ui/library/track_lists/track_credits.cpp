/*
 * Turns a track's artists and contributors into labelled rows for display. The artist row comes
 * first, then the roles in a fixed order, and a group without names gets no row.
 */
#include "app/ui/library/track_lists/track_credits.h"

namespace app {

QString creditRoleLabel(ks::CreditRole role) {
    switch (role) {
    case ks::CreditRole::composer: return QStringLiteral("Composer");
    case ks::CreditRole::conductor: return QStringLiteral("Conductor");
    case ks::CreditRole::performer: return QStringLiteral("Performer");
    case ks::CreditRole::lyricist: return QStringLiteral("Lyricist");
    case ks::CreditRole::arranger: return QStringLiteral("Arranger");
    case ks::CreditRole::producer: return QStringLiteral("Producer");
    case ks::CreditRole::engineer: return QStringLiteral("Engineer");
    case ks::CreditRole::mixer: return QStringLiteral("Mixer");
    case ks::CreditRole::remixer: return QStringLiteral("Remixer");
    case ks::CreditRole::other: return QStringLiteral("Other");
    }
    // With no default label in the switch the compiler can warn about an unlisted role; one that
    // still gets here is labelled Other.
    return QStringLiteral("Other");
}

QList<CreditRow> creditRows(const ks::Track& track) {
    QList<CreditRow> rows;
    QList<CreditName> artists;
    // Blank names are left out here, but repeated artists stay.
    for (const ks::ArtistRef& ref : track.credits())
        if (!ref.name.trimmed().isEmpty()) artists.append(CreditName{ref, std::nullopt});
    if (!artists.isEmpty())
        rows.append(CreditRow{artists.size() == 1 ? QStringLiteral("Artist") : QStringLiteral("Artists"), artists});

    // This list sets the order of the rows, and a role missing from it would get no row.
    for (ks::CreditRole role : {ks::CreditRole::composer, ks::CreditRole::conductor, ks::CreditRole::performer,
                                ks::CreditRole::lyricist, ks::CreditRole::arranger, ks::CreditRole::producer,
                                ks::CreditRole::engineer, ks::CreditRole::mixer, ks::CreditRole::remixer,
                                ks::CreditRole::other}) {
        QList<CreditName> names;
        for (const ks::Credit& credit : track.contributorsAs(role)) {
            const CreditName name{ks::ArtistRef{credit.name, credit.id}, credit.instrument};
            // Name, id and instrument are compared together, so a person credited once with violin
            // and once with piano keeps two entries.
            if (!names.contains(name)) names.append(name);
        }
        if (!names.isEmpty()) rows.append(CreditRow{creditRoleLabel(role), names});
    }
    return rows;
}

} // namespace app

/*
 * Builds the account card from one set of inputs: the account line, a row for each server and the
 * text for an empty list. of() pairs each offered server with its saved entry, then adds the saved
 * servers that no offer matched; rowOf() turns each pair into a row. No state is kept between
 * calls, so a change in the inputs needs a new card.
 */
#include "app/ui/settings/plex/plex_account_card.h"

namespace app {

namespace {

QString capitalised(const QString& text) { return text.left(1).toUpper() + text.mid(1); }

// At least one of the two must be present, since without an offer the saved entry is read
// unchecked. Where both exist, the offer supplies key and name.
PlexServerRow rowOf(const std::optional<PlexOffer>& offer, const std::optional<PlexSaved>& saved,
                    const PlexAccountCard::Inputs& in) {
    PlexServerRow row;
    row.key = offer ? offer->clientIdentifier : saved->id;
    row.name = offer ? offer->name : saved->name;
    if (saved) row.tag = saved->tag;
    row.shared = offer && !offer->owned;
    row.adding = offer && in.adding && *in.adding == offer->clientIdentifier;
    // For a saved server exactly one of connecting, connected and offline is true, and connected
    // wins if both flags are set. Without a saved entry all three are false.
    row.connecting = saved && !saved->connected && saved->connecting;
    row.connected = saved && saved->connected;
    row.offline = saved && !saved->connected && !saved->connecting;
    row.rowBusy = in.busy || row.connecting;
    // The order matters: a server being added has no saved entry yet but must read as connecting,
    // and the branches below the next one use saved without a check.
    if (row.adding || row.connecting) {
        row.detail = QStringLiteral("Connecting…");
    } else if (!saved) {
        row.detail = row.shared ? QStringLiteral("Shared with you") : QStringLiteral("Your server");
    } else if (!row.connected) {
        row.detail = saved->lastError.value_or(QStringLiteral("Not connected"));
    } else {
        // Empty parts are left out, so no stray separator appears: "home", "3 libraries" and a
        // shared server give "Home · 3 libraries · shared with you".
        QStringList parts;
        if (!saved->where.isEmpty()) parts.append(capitalised(saved->where));
        if (saved->libraryPhrase) parts.append(*saved->libraryPhrase);
        if (row.shared) parts.append(QStringLiteral("shared with you"));
        row.detail = parts.join(QStringLiteral(" · "));
    }
    row.warn = row.offline;
    // A server that is only offered keeps an empty status and tone, even while it is being added.
    if (saved) {
        row.status = row.connected ? QStringLiteral("Connected")
                     : row.connecting ? QStringLiteral("Connecting")
                                      : QStringLiteral("Offline");
        row.tone = row.connected ? QStringLiteral("ok") : QStringLiteral("warn");
    }
    row.tile = row.shared ? QStringLiteral("cloud") : QStringLiteral("server");
    row.canRetry = row.offline && in.signedIn;
    row.canToggle = row.connected;
    // The switch shows on as soon as adding starts, though it can be toggled only once connected.
    row.switchOn = row.adding || saved.has_value();
    if (offer) row.offerId = offer->clientIdentifier;
    return row;
}

} // namespace

PlexAccountCard PlexAccountCard::of(const Inputs& in) {
    PlexAccountCard card;
    card.signedIn = in.signedIn;
    if (in.signedIn) {
        card.detail = in.accountName && !in.accountName->isEmpty() ? *in.accountName : QStringLiteral("Signed in");
    } else {
        card.detail = QStringLiteral("Not signed in. Sign in again to reach your servers.");
        card.warn = true;
    }
    QList<QString> used;
    for (const PlexOffer& offer : in.offered) {
        std::optional<PlexSaved> saved;
        // The loop runs to the end, so with duplicate ids the last saved entry is taken.
        for (const PlexSaved& each : in.saved)
            if (each.id == QStringLiteral("plex:") + offer.clientIdentifier) saved = each;
        // Matching is by id but the second pass skips by tag, so tags must differ between servers,
        // or an unoffered one would lose its row.
        if (saved) used.append(saved->tag);
        card.rows.append(rowOf(offer, saved, in));
    }
    for (const PlexSaved& each : in.saved)
        if (!used.contains(each.tag)) card.rows.append(rowOf(std::nullopt, each, in));
    // The finding state is for an empty list only; a fetch with rows already there leaves them as
    // they are.
    if (card.rows.isEmpty()) {
        card.finding = in.fetching;
        card.emptyLine = in.fetching ? QStringLiteral("Finding your servers…")
                                     : QStringLiteral("No servers are shared with this account.");
    }
    return card;
}

std::optional<QString> PlexAccountCard::signOutBody(const QStringList& names) {
    // No names means no text, which the caller must handle.
    if (names.isEmpty()) return std::nullopt;
    QString subject = names.join(QStringLiteral(", "));
    // Two names give "Your Plex servers (Attic, Den)" as the subject.
    if (names.size() > 1) subject = QStringLiteral("Your Plex servers (") + subject + QLatin1Char(')');
    return subject + QStringLiteral(" leave your collection; your other sources stay. Nothing on ") +
           (names.size() == 1 ? QStringLiteral("the server") : QStringLiteral("them")) +
           QStringLiteral(" changes, and signing in again brings it all back.");
}

} // namespace app

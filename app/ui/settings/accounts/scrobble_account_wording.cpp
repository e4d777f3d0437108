/*
 * Turns the outcome of connecting a scrobble account into the sentences the settings forms show,
 * and sizes the control of a connected row. The three problem functions take an optional failure
 * kind and word it in a switch, whose default branch gives every other kind a sentence too. The
 * width is worked out from the status text by measuring it with the kit's text rules.
 */
#include "app/ui/settings/accounts/scrobble_account_wording.h"

#include "app/ui/settings/kit/kit_rules.h"
#include "app/ui/settings/kit/kit_style.h"

#include <algorithm>
#include <cmath>

namespace app {

// Any kind but badToken and unreachable, badKey and expired included, reads as a busy server.
QString listenBrainzConnectProblem(std::optional<ScrobbleFailure> failure) {
    if (!failure) return QStringLiteral("Something went wrong. Try again in a moment.");
    switch (*failure) {
    case ScrobbleFailure::badToken:
        return QStringLiteral("ListenBrainz doesn\u2019t know that token. Copy it again from your settings there.");
    case ScrobbleFailure::unreachable:
        return QStringLiteral("Couldn\u2019t reach ListenBrainz. Check your connection and try again.");
    default:
        return QStringLiteral("ListenBrainz is busy. Try again in a minute.");
    }
}

QString lastFmConnectProblem(std::optional<ScrobbleFailure> failure) {
    if (!failure) return QStringLiteral("Something went wrong. Try again in a moment.");
    switch (*failure) {
    case ScrobbleFailure::badKey:
        return QStringLiteral("Last.fm doesn\u2019t take that API key and shared secret. Copy both again from your API account.");
    case ScrobbleFailure::unreachable:
        return QStringLiteral("Couldn\u2019t reach Last.fm. Check your connection and try again.");
    default:
        return QStringLiteral("Last.fm is busy. Try again in a minute.");
    }
}

// No failure gives an empty line here, not the general sentence of the two functions above. An
// unreachable server falls to the default.
QString lastFmAllowanceProblem(std::optional<ScrobbleFailure> failure) {
    if (!failure) return {};
    switch (*failure) {
    case ScrobbleFailure::expired:
        return QStringLiteral("Last.fm wasn\u2019t allowed in time. Connect again.");
    case ScrobbleFailure::badKey:
        return QStringLiteral("Last.fm turned down that API key and shared secret. Copy both again from your API account.");
    default:
        return QStringLiteral("Last.fm didn\u2019t connect. Try again.");
    }
}

// A missing name and an empty one both give "Connected as you".
QString connectedAs(const std::optional<QString>& user) {
    return QStringLiteral("Connected as ") + (user && !user->isEmpty() ? *user : QStringLiteral("you"));
}

int connectedControlWidth(const QString& statusText) {
    const double text = kitRules::textWidth(statusText, kitStyle({.size = 11, .weight = 600}));
    // The limit holds for the text alone, before the 30 is added: a text 300 wide counts as 260,
    // so the status takes 290. With a "Disconnect" 68.3 wide the button takes 100.3, and 290 + 10
    // + 100.3 is returned as 401.
    const double status = std::min(text, double(connectedStatusTextLimit)) + 30;
    const double button = 32 + kitRules::textWidth(QStringLiteral("Disconnect"), kitStyle({.size = 12.5, .weight = 550}));
    return int(std::ceil(status + 10 + button));
}

} // namespace app

#pragma once

#include "app/scrobble/scrobble_error.h"

#include <QString>

#include <optional>

namespace app {

// The problem lines of the two account forms. A connect that failed with a ScrobbleError gives
// its kind; any other failure gives none.
QString listenBrainzConnectProblem(std::optional<ScrobbleFailure> failure);
QString lastFmConnectProblem(std::optional<ScrobbleFailure> failure);
// How the form words the failure that ended the last wait for the allowance; empty for none.
QString lastFmAllowanceProblem(std::optional<ScrobbleFailure> failure);

// The text of the connected row's status: "Connected as <name>", or "you" without a name.
QString connectedAs(const std::optional<QString>& user);
// The widest the status text of the connected row is drawn; a longer account name is cut with an
// ellipsis, so that "Disconnect" stays inside the row.
constexpr int connectedStatusTextLimit = 260;
// The width of the connected row's control: the status (with its dot and insets) 10 apart from
// the "Disconnect" button, rounded up.
int connectedControlWidth(const QString& statusText);

} // namespace app

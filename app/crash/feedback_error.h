#pragma once

#include <QString>

namespace app {

// Why a feedback message was not sent: it was blank, the service cannot be reached through the
// build's address or refused it, or the request failed or took too long.
enum class FeedbackError { empty, server, network };

// "empty", "server", "network".
QString nameOf(FeedbackError error);
// "FeedbackError." and the name.
QString textOf(FeedbackError error);

} // namespace app

#include "app/scrobble/scrobble_error.h"

namespace app {

QString toString(ScrobbleFailure failure) {
    switch (failure) {
    case ScrobbleFailure::unreachable: return QStringLiteral("unreachable");
    case ScrobbleFailure::busy: return QStringLiteral("busy");
    case ScrobbleFailure::badToken: return QStringLiteral("badToken");
    case ScrobbleFailure::badKey: return QStringLiteral("badKey");
    case ScrobbleFailure::expired: return QStringLiteral("expired");
    case ScrobbleFailure::refused: return QStringLiteral("refused");
    }
    return QStringLiteral("refused");
}

QString ScrobbleError::sentenceFor(ScrobbleFailure failure) {
    switch (failure) {
    case ScrobbleFailure::unreachable: return QStringLiteral("The scrobbling service could not be reached.");
    case ScrobbleFailure::busy: return QStringLiteral("The scrobbling service is busy. Try again in a moment.");
    case ScrobbleFailure::badToken: return QStringLiteral("The scrobbling service did not accept the sign-in. Connect again.");
    case ScrobbleFailure::badKey: return QStringLiteral("The API key or the shared secret is not valid.");
    case ScrobbleFailure::expired: return QStringLiteral("The program was not allowed in time. Connect again.");
    case ScrobbleFailure::refused: return QStringLiteral("The scrobbling service turned the request down.");
    }
    return QStringLiteral("The scrobbling service turned the request down.");
}

ScrobbleError::ScrobbleError(ScrobbleFailure failure, std::optional<QString> text, std::optional<qint64> retryAfterMs)
    : ks::Error(sentenceFor(failure)), failure_(failure), text_(std::move(text)), retryAfterMs_(retryAfterMs) {}

QString ScrobbleError::toString() const {
    if (!text_) return QStringLiteral("ScrobbleError(%1)").arg(app::toString(failure_));
    return QStringLiteral("ScrobbleError(%1: %2)").arg(app::toString(failure_), *text_);
}

} // namespace app

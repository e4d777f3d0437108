#pragma once

#include "ks_core/base/error.h"

#include <QString>

#include <optional>

namespace app {

// Why a call to a scrobble service failed.
enum class ScrobbleFailure {
    unreachable, // no connection, a time-out, a failed TLS handshake
    busy,        // overloaded, an unreadable answer, or asked to wait
    badToken,    // the token or session is not (or no longer) valid
    badKey,      // the API key or shared secret is not valid
    expired,     // the connection was not allowed in time
    refused,     // the service turned down the plays themselves
};

QString toString(ScrobbleFailure failure); // "unreachable", "busy", ...

// The failure of a scrobble client: its kind, the delay the service asked to wait (when it gave
// one) and the service's own text ("6 Invalid parameters", "answered 500"), when there is one.
// Its message is a sentence for the screen; `toString` is the short form for the debug log.
class ScrobbleError : public ks::Error {
public:
    explicit ScrobbleError(ScrobbleFailure failure, std::optional<QString> text = std::nullopt,
                           std::optional<qint64> retryAfterMs = std::nullopt);

    ScrobbleFailure failure() const { return failure_; }
    const std::optional<QString>& text() const { return text_; }
    const std::optional<qint64>& retryAfterMs() const { return retryAfterMs_; }

    // "ScrobbleError(<failure>: <text>)", or "ScrobbleError(<failure>)" without a text.
    QString toString() const;
    // The sentence of a failure, for the one who asked.
    static QString sentenceFor(ScrobbleFailure failure);

private:
    ScrobbleFailure failure_;
    std::optional<QString> text_;
    std::optional<qint64> retryAfterMs_;
};

} // namespace app

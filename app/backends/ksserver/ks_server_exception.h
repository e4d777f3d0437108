#pragma once

#include "ks_core/base/error.h"

#include <QString>

#include <optional>

namespace app {

struct KsAnswer;

// The one error of the KS Server API: a refusal of the server, or of the pinned client, with the
// HTTP status (none when no answer came), the server's error code and a sentence shown as is.
class KsServerException : public ks::Error {
public:
    KsServerException(std::optional<int> status, std::optional<QString> code, const QString& message);

    // The error of an answer whose status was not accepted.
    static KsServerException of(const KsAnswer& answer);

    std::optional<int> status() const { return status_; }
    std::optional<QString> code() const { return code_; }

    // The stored sign-in no longer works: status 401 for any reason but a wrong name, password or
    // setup code.
    bool signedOut() const;

private:
    std::optional<int> status_;
    std::optional<QString> code_;
};

// The sentence for a status and the server's code and title; `retryAfter` is the wait, in seconds,
// that the server asked for.
QString messageFor(std::optional<int> status, const std::optional<QString>& code, const std::optional<QString>& title,
                   std::optional<qint64> retryAfter = std::nullopt);

} // namespace app

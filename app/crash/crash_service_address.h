#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace app {

// The crash-report service's address (a setting of the build), such as
// "https://<32 hex digits>@ingest.example/42", and the envelope endpoint made from it.
class CrashServiceAddress {
public:
    // The address the build was made with; empty when the build sends nothing.
    static QString ofThisBuild();

    // The envelope endpoint: the address's scheme, host and port, the path
    // "/api/<project>/envelope/" and the query "sentry_key=<key>&sentry_version=7". None when the
    // address has no host, no key (the user part before any ":") or no project (its path).
    static std::optional<QUrl> endpointOf(const QString& address);
};

} // namespace app

#pragma once

#include "ks_core/base/error.h"

#include <QString>

#include <exception>

namespace app {

// A failure to reach a server: a socket error, a transport error of the HTTP client or a time-out.
// The server sources throw it for those, and only for those: an HTTP status the server answered
// with is the source's own error.
class NetworkFailure : public ks::Error {
public:
    using ks::Error::Error;
};

// A source that did not answer, or that the user is signed out of. Screens show the message as is:
// "Can't reach <name>" or "Signed out of <name>".
class SourceUnreachable : public ks::Error {
public:
    SourceUnreachable(const QString& displayName, bool signedOut);

    QString displayName() const { return displayName_; }
    bool signedOut() const { return signedOut_; }

private:
    QString displayName_;
    bool signedOut_;
};

// Items of several sources in an operation that keeps to one place (a playlist, an album merge).
class MixedSourcesException : public ks::Error {
public:
    using ks::Error::Error;
};

// Whether the failure is one of reaching the source (a NetworkFailure or a SourceUnreachable).
bool isUnreachableFailure(const std::exception_ptr& failure);

} // namespace app

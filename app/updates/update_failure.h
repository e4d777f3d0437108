#pragma once

#include "ks_core/base/error.h"

#include <QString>

#include <exception>

namespace app {

// A failure of an update check or download, by what went wrong.
class UpdateFailure : public ks::Error {
public:
    enum class Kind {
        http,    // the service answered with a status other than 200
        format,  // the feed could not be read, or a download did not match it
        socket,  // no connection: refused, reset, the name not found
        timeout, // no answer, or no more of it, in time
    };
    UpdateFailure(Kind kind, const QString& message) : ks::Error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The short text the updater shows for a failure, at most `longestWords` characters; a cut never
// splits a character that takes two UTF-16 units.
inline constexpr qsizetype longestWords = 200;
QString updateWords(std::exception_ptr failure);

} // namespace app

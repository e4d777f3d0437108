#pragma once

#include "ks_core/base/error.h"

#include <QString>

namespace app {

// A Subsonic server answered with an error envelope. Its message says in plain words what the
// error's code means ("The server did not accept the user name or password."), or for a code of
// no fixed meaning what the server said; the code is -1 when the answer gives none.
class SubsonicException : public ks::Error {
public:
    // `message` is the server's own, empty when it gave none.
    SubsonicException(int code, const QString& message);

    int code() const { return code_; }
    // The server's own message, "unknown error" when it gave none.
    QString serverMessage() const;

private:
    int code_;
    QString serverMessage_;
};

// A Subsonic request answered with a status other than 200: "<method> failed (<status>)".
class SubsonicHttpException : public ks::Error {
public:
    SubsonicHttpException(const QString& method, int status);

    QString method() const { return method_; }
    int status() const { return status_; }

private:
    QString method_;
    int status_;
};

// Whether a failure says the server lacks the method or the data rather than that it failed:
// the Subsonic errors 10 (a required parameter is missing) and 70 (not found), and the statuses 404
// and 501.
bool isMissingFeature(std::exception_ptr failure);
bool isNotFound(std::exception_ptr failure); // the Subsonic error 70

} // namespace app

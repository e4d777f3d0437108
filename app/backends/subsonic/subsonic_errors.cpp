/*
 * Turns the error codes of Subsonic answers into sentences fit for display and sorts caught
 * failures into kinds. The two exception classes build their text once, in the constructor, and
 * keep the raw code, message, method or status beside it, so callers can decide by number instead
 * of by wording. The two predicates take an exception_ptr, rethrow it and let the catch clauses
 * tell the types apart; a failure of another type counts as neither kind.
 */
#include "app/backends/subsonic/subsonic_errors.h"

namespace app {
namespace {

// What an error of the Subsonic API means to the person using the player.
QString sentenceFor(int code, const QString& serverMessage) {
    // For a code listed here the server's own message does not enter the sentence; it stays
    // reachable through serverMessage().
    switch (code) {
    case 10: return QStringLiteral("The server could not take the request: something it needs was missing.");
    case 20: return QStringLiteral("The server needs a newer version of Kestrand.");
    case 30: return QStringLiteral("The server is too old for Kestrand: it needs an update.");
    case 40: return QStringLiteral("The server did not accept the user name or password.");
    case 41:
    case 42:
    case 43:
    case 44: return QStringLiteral("The server does not accept this way of signing in.");
    case 50: return QStringLiteral("This account may not do that on the server.");
    case 60: return QStringLiteral("The server's trial period is over.");
    case 70: return QStringLiteral("The server does not have what was asked for.");
    default: break;
    }
    const QString said = serverMessage.trimmed();
    if (said.isEmpty()) return QStringLiteral("The server reported a problem without saying what it was.");
    QString text = QStringLiteral("The server reported a problem: ") + said;
    // Adds a full stop where the server's text has no end mark: "Disk full" gives "... a problem:
    // Disk full.", while "Disk full!" stays as it is.
    if (!text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?')) text += u'.';
    return text;
}

} // namespace

SubsonicException::SubsonicException(int code, const QString& message)
    : ks::Error(sentenceFor(code, message)), code_(code), serverMessage_(message) {}

QString SubsonicException::serverMessage() const {
    return serverMessage_.isEmpty() ? QStringLiteral("unknown error") : serverMessage_;
}

SubsonicHttpException::SubsonicHttpException(const QString& method, int status)
    : ks::Error(QStringLiteral("%1 failed (%2)").arg(method).arg(status)), method_(method), status_(status) {}

bool isMissingFeature(std::exception_ptr failure) {
    try {
        // The pointer must not be null: rethrow_exception requires a held exception.
        std::rethrow_exception(failure);
    } catch (const SubsonicException& error) {
        return error.code() == 10 || error.code() == 70;
    } catch (const SubsonicHttpException& error) {
        return error.status() == 404 || error.status() == 501;
    } catch (...) {
        return false;
    }
}

// Narrower than isMissingFeature: an HTTP status 404 gives false here, as only the code in the
// error envelope counts.
bool isNotFound(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SubsonicException& error) {
        return error.code() == 70;
    } catch (...) {
        return false;
    }
}

} // namespace app

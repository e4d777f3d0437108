/*
 * Turns a finished reply without a whole answer into an exception. Both public functions rest on
 * the table in transportReason(): isTransportError() asks whether it has words for an error, and
 * ensureAnswered() puts those words into its sentence. For errors without words there, the
 * presence of an HTTP status decides.
 */
#include "app/core/transport_failure.h"

#include "app/core/source_errors.h"

#include <QNetworkRequest>
#include <QRegularExpression>

namespace app {

namespace {

// How the request failed, to end a sentence; none for an error that is not of the transport.
QString transportReason(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the connection was refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the server closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("the host name was not found");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("it did not answer in time");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("a secure connection could not be set up");
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("the network is not available");
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("the network connection failed");
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("the network failed");
    case QNetworkReply::ProxyConnectionRefusedError:
        return QStringLiteral("the proxy refused the connection");
    case QNetworkReply::ProxyConnectionClosedError:
        return QStringLiteral("the proxy closed the connection");
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("the proxy was not found");
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("the proxy did not answer in time");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("the proxy asks for a sign-in");
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("the proxy failed");
    // Errors that stand for an HTTP status, such as ContentNotFoundError, end here. Giving one a
    // text would turn it into a NetworkFailure.
    default:
        return {};
    }
}

// Qt's texts name the whole address, token included.
QString withoutAddresses(QString text) {
    // Matches a scheme, "://" and what follows up to the next white space, so punctuation right
    // after an address goes with it.
    static const QRegularExpression address(QStringLiteral("[a-zA-Z][a-zA-Z0-9+.-]*://\\S*"));
    return text.replace(address, QStringLiteral("the server")).trimmed();
}

QString sentence(const QString& asking, const QString& verb, const QString& host, QString reason) {
    // Qt's own texts may already end with a full stop.
    if (!reason.endsWith(u'.')) reason += u'.';
    // "getGenres" and "could not reach" give "getGenres could not reach"; without `asking` the
    // verb opens the sentence as "Could not reach".
    const QString subject = asking.isEmpty() ? verb.left(1).toUpper() + verb.mid(1) : asking + u' ' + verb;
    // arg() with three texts fills the places in one pass, so a "%1" inside a reason stays as it
    // is.
    return QStringLiteral("%1 %2: %3").arg(subject, host, reason);
}

} // namespace

bool isTransportError(QNetworkReply::NetworkError error) { return !transportReason(error).isEmpty(); }

void ensureAnswered(const QNetworkReply& reply, const QString& host, const QString& asking) {
    // Comes before the status check, because a reply cut off midway may already have a status and
    // would pass it.
    if (const QString reason = transportReason(reply.error()); !reason.isEmpty())
        throw NetworkFailure(sentence(asking, QStringLiteral("could not reach"), host, reason));
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw ks::Error(
            sentence(asking, QStringLiteral("got no answer from"), host, withoutAddresses(reply.errorString())));
}

} // namespace app

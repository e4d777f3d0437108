#pragma once

#include <QNetworkReply>
#include <QString>

namespace app {

// Whether a reply's error is one of reaching the server rather than one of its answer: the
// connection was refused, reset or closed, no answer came in time (a time-out ends the reply as
// cancelled), the host name was not found, TLS could not be set up, or the network or a proxy
// failed. An HTTP status the server answered with is never one.
bool isTransportError(QNetworkReply::NetworkError error);

// Fails a finished request that did not get a whole HTTP answer. A transport error, with or
// without a status (an answer cut short is no answer), fails with a NetworkFailure; a reply
// without a status for any other reason (a scheme the client does not speak, an answer that is
// not HTTP) fails with a ks::Error. The sentence names `host` and, when given, what was asked,
// never the address or the headers, where tokens travel:
// "getGenres could not reach 127.0.0.1: the connection was refused."
void ensureAnswered(const QNetworkReply& reply, const QString& host, const QString& asking = {});

} // namespace app

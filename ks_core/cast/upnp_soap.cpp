/*
 * Finds UPnP devices by SSDP and drives a renderer's AVTransport service with SOAP calls. The
 * AvTransport actions go through run(), which puts InstanceID first and hands over to upnpCall();
 * that builds the envelope, posts it and turns the answer into a hash of names and texts. read()
 * makes two such calls and converts the texts with upnpState() and upnpDuration(), while
 * setTrack() and setNext() attach metadata from upnpDidl(). AvTransport holds only address,
 * service type and protocol, so it remembers nothing of what the device plays.
 */
#include "ks_core/cast/upnp_soap.h"

#include "ks_core/cast/cast_http.h"
#include "ks_core/cast/cast_refused.h"

#include <QNetworkDatagram>
#include <QRegularExpression>

#include <cmath>

namespace ks {

// The parameters are taken by value because the coroutine frame must keep them across its waits.
// The sockets live in that frame too, so answers are delivered while the search is suspended and
// end with it. `onAnswer` can get the same device several times, since each round asks again.
QCoro::Task<void> ssdpSearch(QString searchTarget, SsdpAnswer onAnswer, qint64 waitMs,
                             std::shared_ptr<OneShot> done, MulticastRoute route) {
    const QByteArray request = QStringLiteral("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: "
                                              "\"ssdp:discover\"\r\nMX: 1\r\nST: %1\r\n\r\n")
                                   .arg(searchTarget)
                                   .toUtf8();
    std::vector<std::unique_ptr<QUdpSocket>> sockets = openQuerySockets(route.from, 1);
    for (const std::unique_ptr<QUdpSocket>& socket : sockets) {
        QUdpSocket* raw = socket.get();
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, onAnswer] {
            // Drains the socket, because one readyRead may stand for several datagrams.
            while (raw->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = raw->receiveDatagram();
                if (!datagram.isValid()) continue;
                const QHostAddress sender = datagram.senderAddress();
                bool ipv4 = false;
                const quint32 v4 = sender.toIPv4Address(&ipv4);
                onAnswer(ipv4 ? QHostAddress(v4).toString() : sender.toString(), QString::fromUtf8(datagram.data()));
            }
        });
    }
    // Integer division: 1000 ms gives rounds of 333 ms, and a `waitMs` below 3 leaves no pause
    // between the rounds.
    const qint64 roundMs = waitMs / 3;
    for (int round = 0; round < 3; ++round) {
        // Checked before sending, so a signal during one round's wait prevents the next M-SEARCH.
        if (done && done->signalled()) break;
        for (const std::unique_ptr<QUdpSocket>& socket : sockets) socket->writeDatagram(request, route.to, route.port);
        if (done)
            co_await OneShot::wait(done, Clock::system(), roundMs);
        else
            co_await Clock::system().sleep(roundMs);
    }
    for (const std::unique_ptr<QUdpSocket>& socket : sockets) {
        // Handlers are cut before the close, so `onAnswer` is not called from a socket being torn
        // down.
        socket->disconnect();
        socket->close();
    }
}

// The ampersand goes first; otherwise the "&lt;" made from "<" would turn into "&amp;lt;".
// Apostrophes stay as they are, so the result fits element text and double-quoted attributes, not
// single-quoted ones.
QString upnpEscape(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return escaped;
}

// The mirror of upnpEscape(), with "&amp;" last: "&amp;lt;" becomes "&lt;" and stops there, so
// exactly one level of escaping is removed. Entities not listed here stay in the text.
QString upnpUnescape(const QString& text) {
    QString plain = text;
    plain.replace(QLatin1String("&lt;"), QLatin1String("<"));
    plain.replace(QLatin1String("&gt;"), QLatin1String(">"));
    plain.replace(QLatin1String("&quot;"), QLatin1String("\""));
    plain.replace(QLatin1String("&apos;"), QLatin1String("'"));
    plain.replace(QLatin1String("&#39;"), QLatin1String("'"));
    plain.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return plain;
}

// Only argument values are escaped; the action, the service type and the argument names go into
// the XML as given and must already be valid there.
QCoro::Task<QHash<QString, QString>> upnpCall(QNetworkAccessManager& client, QUrl control, QString serviceType,
                                              QString action, UpnpArguments arguments) {
    QString elements;
    for (const auto& [name, value] : arguments)
        elements += QLatin1Char('<') + name + QLatin1Char('>') + upnpEscape(value) + QLatin1String("</") + name +
                    QLatin1Char('>');
    // The three-argument arg() fills all markers in one pass. Chained calls would take a "%20"
    // from a URL inside `elements` for another marker.
    const QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                                        "<s:Body><u:%1 xmlns:u=\"%2\">%3</u:%1></s:Body></s:Envelope>")
                             .arg(action, serviceType, elements);
    const QByteArray bytes = body.toUtf8();
    QNetworkRequest request(control);
    request.setRawHeader("content-type", "text/xml; charset=\"utf-8\"");
    request.setRawHeader("soapaction", QStringLiteral("\"%1#%2\"").arg(serviceType, action).toUtf8());
    // The length is counted in UTF-8 bytes, not characters: "é" counts as two.
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    const HttpAnswer answer = co_await postWithin(client, request, bytes, upnpCallLimitMs);
    const QString text = QString::fromUtf8(answer.body);
    if (answer.status != 200) {
        // The error code is looked for in the answer's body and shown as "?" when absent, as in
        // "Play: HTTP 500, UPnP error ?".
        static const QRegularExpression errorCode(QStringLiteral("<errorCode>(\\d+)</errorCode>"));
        const QRegularExpressionMatch code = errorCode.match(text);
        throw CastRefused(QStringLiteral("%1: HTTP %2, UPnP error %3")
                              .arg(action)
                              .arg(answer.status)
                              .arg(code.hasMatch() ? code.captured(1) : QStringLiteral("?")));
    }
    // Matches only elements without prefix, attributes or children, so the envelope and the
    // response wrapper are passed over while <RelTime>0:01:05</RelTime> yields RelTime. Metadata
    // sent as escaped XML counts as plain text and comes out unescaped by one level. A
    // self-closing element gives no entry.
    static const QRegularExpression element(QStringLiteral("<(\\w+)>([^<]*)</\\1>"));
    QHash<QString, QString> values;
    for (const QRegularExpressionMatch& match : element.globalMatch(text))
        values.insert(match.captured(1), upnpUnescape(match.captured(2)));
    co_return values;
}

const QString upnpDlnaProtocol =
    QStringLiteral("DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000");

// Negative durations are raised to zero, and hours are not padded: 3725.9 s gives "1:02:05".
QString upnpClock(Duration duration) {
    const qint64 total = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// "0:03:25.500" gives 180 000 + 25 500 = 205 500 ms. Missing text and words such as
// "NOT_IMPLEMENTED" do not split into three parts and give zero, so a caller cannot tell an
// unknown time from a real zero.
Duration upnpDuration(const std::optional<QString>& text) {
    const QStringList parts = text.value_or(QString()).split(QLatin1Char(':'));
    if (parts.size() != 3) return Duration{0};
    bool hoursOk = false;
    bool minutesOk = false;
    bool secondsOk = false;
    const qint64 hours = parts[0].trimmed().toLongLong(&hoursOk);
    const qint64 minutes = parts[1].trimmed().toLongLong(&minutesOk);
    const double seconds = parts[2].trimmed().toDouble(&secondsOk);
    if (!hoursOk || !minutesOk || !secondsOk || !std::isfinite(seconds)) return Duration{0};
    const qint64 ms = (hours * 3600 + minutes * 60) * 1000 + std::llround(seconds * 1000);
    return std::chrono::milliseconds(ms);
}

// The comparison is exact and case-sensitive; missing text and any state not named here count as
// stopped.
CastState upnpState(const std::optional<QString>& text) {
    const QString state = text.value_or(QString());
    if (state == QLatin1String("PLAYING")) return CastState::playing;
    if (state == QLatin1String("PAUSED_PLAYBACK")) return CastState::paused;
    if (state == QLatin1String("TRANSITIONING")) return CastState::loading;
    return CastState::stopped;
}

// The values are escaped for this document, and upnpCall() escapes the whole document again as an
// argument. A title "A & B" is "A &amp; B" here and "A &amp;amp; B" in the envelope.
QString upnpDidl(const CastLoad& load, const QString& protocol) {
    const CastItem& item = load.item;
    const QString artist = upnpEscape(item.artist);
    QString didl = QStringLiteral("<DIDL-Lite xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                  "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                                  "xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\">"
                                  "<item id=\"1\" parentID=\"0\" restricted=\"1\">");
    didl += QStringLiteral("<dc:title>%1</dc:title>").arg(upnpEscape(item.title));
    didl += QStringLiteral("<dc:creator>%1</dc:creator><upnp:artist>%1</upnp:artist>").arg(artist);
    didl += QStringLiteral("<upnp:album>%1</upnp:album>").arg(upnpEscape(item.album));
    if (load.artUrl)
        didl += QStringLiteral("<upnp:albumArtURI>%1</upnp:albumArtURI>").arg(upnpEscape(load.artUrl->toString()));
    didl += QStringLiteral("<upnp:class>object.item.audioItem.musicTrack</upnp:class>");
    // One arg() call fills all four markers, so percent signs in the URL are left alone. The
    // content type and `protocol` go in unescaped. An item of 205 s gets "0:03:25.000", one
    // without a duration "0:00:00.000".
    didl += QStringLiteral("<res protocolInfo=\"http-get:*:%1:%2\" duration=\"%3.000\">%4</res>")
                .arg(load.contentType, protocol, upnpClock(item.duration.value_or(Duration{0})),
                     upnpEscape(load.url.toString()));
    didl += QStringLiteral("</item></DIDL-Lite>");
    return didl;
}

// `arguments` is this call's own copy, so the prepend leaves the caller's list, including the
// shared `noArguments`, unchanged.
QCoro::Task<QHash<QString, QString>> AvTransport::run(QNetworkAccessManager& client, QString action,
                                                      UpnpArguments arguments) const {
    arguments.prepend({QStringLiteral("InstanceID"), QStringLiteral("0")});
    co_return co_await upnpCall(client, control_, serviceType_, action, arguments);
}

namespace {
const UpnpArguments noArguments;
} // namespace

// The calls run one after the other, so state and position belong to slightly different moments.
// This object and `client` must outlive the task, which uses both again after the first wait.
// Values the device leaves out read as stopped, zero or an empty uri.
QCoro::Task<CastReading> AvTransport::read(QNetworkAccessManager& client) const {
    const QHash<QString, QString> transport = co_await run(client, QStringLiteral("GetTransportInfo"), noArguments);
    const QHash<QString, QString> position = co_await run(client, QStringLiteral("GetPositionInfo"), noArguments);
    auto value = [](const QHash<QString, QString>& answer, const char* name) -> std::optional<QString> {
        const auto found = answer.find(QLatin1String(name));
        if (found == answer.end()) return std::nullopt;
        return *found;
    };
    CastReading reading;
    reading.state = upnpState(value(transport, "CurrentTransportState"));
    reading.position = upnpDuration(value(position, "RelTime"));
    reading.duration = upnpDuration(value(position, "TrackDuration"));
    reading.uri = value(position, "TrackURI").value_or(QString());
    co_return reading;
}

QCoro::Task<void> AvTransport::play(QNetworkAccessManager& client) const {
    const UpnpArguments arguments{{QStringLiteral("Speed"), QStringLiteral("1")}};
    co_await run(client, QStringLiteral("Play"), arguments);
}

QCoro::Task<void> AvTransport::pause(QNetworkAccessManager& client) const {
    co_await run(client, QStringLiteral("Pause"), noArguments);
}

QCoro::Task<void> AvTransport::stop(QNetworkAccessManager& client) const {
    co_await run(client, QStringLiteral("Stop"), noArguments);
}

// The target has whole seconds only: 83.7 s is sent as "0:01:23".
QCoro::Task<void> AvTransport::seek(QNetworkAccessManager& client, Duration position) const {
    const UpnpArguments arguments{{QStringLiteral("Unit"), QStringLiteral("REL_TIME")},
                                  {QStringLiteral("Target"), upnpClock(position)}};
    co_await run(client, QStringLiteral("Seek"), arguments);
}

// Sends the URL twice, plain and inside the metadata's res element. It does not start playback;
// that takes a separate play().
QCoro::Task<void> AvTransport::setTrack(QNetworkAccessManager& client, CastLoad load) const {
    const UpnpArguments arguments{{QStringLiteral("CurrentURI"), load.url.toString()},
                                  {QStringLiteral("CurrentURIMetaData"), upnpDidl(load, protocol_)}};
    co_await run(client, QStringLiteral("SetAVTransportURI"), arguments);
}

// Without a load both arguments are still sent, as empty texts.
QCoro::Task<void> AvTransport::setNext(QNetworkAccessManager& client, std::optional<CastLoad> load) const {
    const UpnpArguments arguments{{QStringLiteral("NextURI"), load ? load->url.toString() : QString()},
                                  {QStringLiteral("NextURIMetaData"), load ? upnpDidl(*load, protocol_) : QString()}};
    co_await run(client, QStringLiteral("SetNextAVTransportURI"), arguments);
}

} // namespace ks

#pragma once

#include "ks_core/base/clock_wait.h"
#include "ks_core/cast/cast_load.h"
#include "ks_core/cast/cast_speaker.h"
#include "ks_core/cast/multicast_route.h"
#include "ks_core/models/time_values.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace ks {

// The SSDP search: up to three rounds of one M-SEARCH from every sending address, each followed
// by a third of `waitMs` or until `done` fires. `onAnswer` gets the sender's IPv4 address and the
// datagram as UTF-8.
using SsdpAnswer = std::function<void(const QString& sender, const QString& datagram)>;
QCoro::Task<void> ssdpSearch(QString searchTarget, SsdpAnswer onAnswer, qint64 waitMs,
                             std::shared_ptr<OneShot> done = nullptr, MulticastRoute route = MulticastRoute::ssdp());

// The arguments of a SOAP action, in the order they are sent.
using UpnpArguments = QList<QPair<QString, QString>>;

// Calls a SOAP action and returns every simple element of the answer, name to text (a later one
// of the same name wins). A status other than 200 is CastRefused "<action>: HTTP <status>, UPnP
// error <code>". The whole call is limited to 10 s.
QCoro::Task<QHash<QString, QString>> upnpCall(QNetworkAccessManager& client, QUrl control, QString serviceType,
                                              QString action, UpnpArguments arguments);
constexpr qint64 upnpCallLimitMs = 10'000;

QString upnpEscape(const QString& text);
QString upnpUnescape(const QString& text);
// The DIDL-Lite metadata of a load; `protocol` ends the res element's protocolInfo.
QString upnpDidl(const CastLoad& load, const QString& protocol = QStringLiteral("*"));
// The DLNA flags generic renderers are given.
extern const QString upnpDlnaProtocol;
// h:mm:ss, fractions of a second dropped.
QString upnpClock(Duration duration);
// "h:mm:ss[.fff]" to a duration; zero for anything else.
Duration upnpDuration(const std::optional<QString>& text);
CastState upnpState(const std::optional<QString>& text);

// The AVTransport actions at one control address, each with InstanceID "0" first.
class AvTransport {
public:
    AvTransport(QUrl control, QString serviceType, QString protocol)
        : control_(std::move(control)), serviceType_(std::move(serviceType)), protocol_(std::move(protocol)) {}

    QCoro::Task<CastReading> read(QNetworkAccessManager& client) const;
    QCoro::Task<void> play(QNetworkAccessManager& client) const;
    QCoro::Task<void> pause(QNetworkAccessManager& client) const;
    QCoro::Task<void> stop(QNetworkAccessManager& client) const;
    QCoro::Task<void> seek(QNetworkAccessManager& client, Duration position) const;
    QCoro::Task<void> setTrack(QNetworkAccessManager& client, CastLoad load) const;
    QCoro::Task<void> setNext(QNetworkAccessManager& client, std::optional<CastLoad> load) const;
    // Any action at this address, InstanceID "0" put first.
    QCoro::Task<QHash<QString, QString>> run(QNetworkAccessManager& client, QString action,
                                             UpnpArguments arguments) const;

private:
    QUrl control_;
    QString serviceType_;
    QString protocol_;
};

} // namespace ks

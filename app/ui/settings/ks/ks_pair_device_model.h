#pragma once

#include "app/backends/ksserver/ks_rule_choice.h"
#include "app/ui/settings/ks/ks_screen_clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace app {

class KsCopyFlag;
class KsServerBackend;

// "Add a device": a one-time pairing link of the server for another device of the same account,
// with a countdown to its expiry that is read from the clock at every tick. Only the newest
// request for a link counts: after "Make another" or closing, an older answer changes nothing.
// The link is a secret: it is shown and copied on the user's action only, logged nowhere, and let
// go when the dialog closes (the offer itself stays valid on the server until it runs out).
class KsPairDeviceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* server READ server WRITE setServer NOTIFY changed)
    Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)
    // The warning led by "Keep this link private." in the bright colour, as styled text whose
    // only outside part, the server's name, is escaped.
    Q_PROPERTY(QString warningStyled READ warningStyled NOTIFY changed)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY changed)
    Q_PROPERTY(QString link READ link NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool expired READ expired NOTIFY ticked)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY ticked)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)

public:
    explicit KsPairDeviceModel(QObject* parent = nullptr);
    ~KsPairDeviceModel() override;

    static constexpr qint64 copiedMs = 2000;
    static constexpr qint64 tickMs = 1000;

    QObject* server() const;
    // Asks the server for a link and starts the countdown.
    void setServer(QObject* server);
    // Before the server is set.
    void setClock(ks::Clock& clock);

    QString serverName() const;
    QString subtitle() const;
    QString warning() const;
    QString warningStyled() const;
    bool hasOffer() const { return offer_.has_value(); }
    QString link() const { return offer_ ? offer_->link : QString(); }
    QString error() const { return error_.value_or(QString()); }
    bool expired() const;
    QString statusLine() const;
    bool copied() const;

    // The countdown's words for the time left: "59 seconds", "a minute", "2 minutes".
    static QString left(qint64 ms);

    Q_INVOKABLE void make();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void closed();

    QCoro::Task<void> making();

Q_SIGNALS:
    void changed();
    // Every second while open: the countdown and the expired state are read again.
    void ticked();

private:
    QPointer<KsServerBackend> server_;
    ks::Clock* clock_ = &ksScreenClock();
    std::unique_ptr<ks::ClockTimer> tick_;
    std::unique_ptr<KsCopyFlag> copied_;
    std::optional<KsPairingOffer> offer_;
    std::optional<QString> error_;
    int request_ = 0;
    bool closed_ = false;
};

} // namespace app

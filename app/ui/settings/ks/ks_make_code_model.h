/*
 * Holds the state behind the invite-code dialog and offers it to QML, where one signal, changed,
 * covers each property that isn't constant. The state moves one way: busy while the rights load,
 * then open to a tick, busy again while the code is made, and ready once invite_ has a value. A
 * failed request sets error_ instead. After closed, the model is finished and a new dialog needs a
 * new one.
 */
#pragma once

#include "app/backends/ksserver/ks_account_records.h"
#include "app/backends/ksserver/ks_shareable_address.h"
#include "app/ui/settings/ks/ks_screen_clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// Declared only, which is enough for the pointers below and keeps their headers out of this one.
class KsCopyFlag;
class KsServerBackend;

// "Make an invite code" and, once the server made it, "Invite code ready": who it is for, how
// long it lasts, the access it grants and the owner's tick on the rights statement, which is
// sent with this one code and not remembered. The made code and the address to share live only
// while the dialog is open. UI thread only.
class KsMakeCodeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* server READ server WRITE setServer NOTIFY changed)
    Q_PROPERTY(QVariantList lastsOptions READ lastsOptions CONSTANT)
    Q_PROPERTY(QString lasts READ lasts WRITE setLasts NOTIFY changed)
    Q_PROPERTY(bool rightsLoaded READ rightsLoaded NOTIFY changed)
    Q_PROPERTY(QString rightsText READ rightsText NOTIFY changed)
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canMake READ canMake NOTIFY changed)
    Q_PROPERTY(QString makeLabel READ makeLabel NOTIFY changed)
    Q_PROPERTY(bool showsAccess READ showsAccess NOTIFY changed)
    Q_PROPERTY(QVariant access READ access WRITE setAccess NOTIFY changed)
    Q_PROPERTY(QVariantMap accessTexts READ accessTexts NOTIFY changed)
    // The code-ready view.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString expiresLine READ expiresLine NOTIFY changed)
    Q_PROPERTY(QString madeAccess READ madeAccess NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(bool codeCopied READ codeCopied NOTIFY changed)
    Q_PROPERTY(bool addressCopied READ addressCopied NOTIFY changed)

public:
    explicit KsMakeCodeModel(QObject* parent = nullptr);
    // Defined in the source file, where KsCopyFlag is a complete type, as unique_ptr needs to
    // delete it.
    ~KsMakeCodeModel() override;

    // In milliseconds: each flag falls two seconds after the latest copy of its own text.
    static constexpr qint64 copiedMs = 2000;

    QObject* server() const;
    // Loads the rights statement of a new server.
    void setServer(QObject* server);
    void setClock(ks::Clock& clock);
    // Replaces where the network interfaces come from when the address to share is worked out. It
    // is used once a code has been made, so an address already shown doesn't change.
    void setInterfaces(std::function<QList<KsInterface>()> interfaces) { interfaces_ = std::move(interfaces); }

    QVariantList lastsOptions() const;
    QString lasts() const;
    void setLasts(const QString& wire);
    bool rightsLoaded() const { return rights_.has_value(); }
    QString rightsText() const { return rights_ ? rights_->text : QString(); }
    bool agreed() const { return agreed_; }
    void setAgreed(bool agreed);
    bool busy() const { return busy_; }
    QString error() const { return error_.value_or(QString()); }
    // The one gate for making a code: no request is running, the statement has arrived and it is
    // ticked. making reads rights_ without a further test, so the rights_ condition must stay.
    bool canMake() const { return !busy_ && rights_ && agreed_; }
    QString makeLabel() const;
    bool showsAccess() const;
    QVariant access() const;
    void setAccess(const QVariant& access);
    QVariantMap accessTexts() const;

    // Having an invite is what switches to the code-ready view; there is no separate flag to keep
    // in step.
    bool ready() const { return invite_.has_value(); }
    QString code() const;
    QString expiresLine() const;
    QString madeAccess() const;
    QString address() const { return address_; }
    bool codeCopied() const;
    bool addressCopied() const;

    Q_INVOKABLE void toggleAgreed();
    Q_INVOKABLE void make(const QString& forName);
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void closed();

    QCoro::Task<void> loadingRights();
    QCoro::Task<void> making(QString forName);

Q_SIGNALS:
    void changed();

private:
    // Not owned; it turns null by itself when the backend is destroyed, so it is tested before
    // use.
    QPointer<KsServerBackend> server_;
    ks::Clock* clock_ = &ksScreenClock();
    std::function<QList<KsInterface>()> interfaces_ = ksInterfaces;
    std::unique_ptr<KsCopyFlag> codeCopied_;
    std::unique_ptr<KsCopyFlag> addressCopied_;
    KsCodeLasts lasts_ = KsCodeLasts::week;
    // Supplies both the text shown for the tick and the version sent with the code.
    std::optional<KsRights> rights_;
    bool agreed_ = false;
    // Until setAccess is given another value, the code is asked for with noAccess.
    KsAccess access_ = KsAccess::noAccess();
    std::optional<KsInvite> invite_;
    std::optional<QString> error_;
    // Filled together with invite_ and cleared with it on closing.
    QString address_;
    // Starts true, so that nothing can be ticked or made before the first rights request has
    // ended.
    bool busy_ = true;
    // Once true it isn't set back; the coroutines and the copy methods test it.
    bool closed_ = false;
};

} // namespace app

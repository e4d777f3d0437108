#pragma once

#include "ks_core/base/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

class KsCopyFlag;

// The texts and the copy feedback of a password-reset code that was just made. The code is
// given by the people panel and let go when the dialog closes.
class KsResetCodeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverName MEMBER serverName_ NOTIFY changed)
    Q_PROPERTY(QString userName MEMBER userName_ NOTIFY changed)
    Q_PROPERTY(QString code MEMBER code_ NOTIFY changed)
    Q_PROPERTY(QString until MEMBER until_ NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(QString outro READ outro NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)

public:
    explicit KsResetCodeModel(QObject* parent = nullptr);
    ~KsResetCodeModel() override;

    static constexpr qint64 copiedMs = 1600;

    void setClock(ks::Clock& clock);
    QString title() const { return QStringLiteral("Reset code for ") + userName_; }
    QString intro() const;
    QString outro() const;
    bool copied() const;

    Q_INVOKABLE void copy();
    Q_INVOKABLE void closed();

Q_SIGNALS:
    void changed();

private:
    QString serverName_;
    QString userName_;
    QString code_;
    QString until_;
    std::unique_ptr<KsCopyFlag> copied_;
    bool closed_ = false;
};

} // namespace app

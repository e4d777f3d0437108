#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

class RemoteControl;

// The "New token" button of the remote-control rows: usable only while the remote control
// listens; a press makes a new token, and every address with the old one stops working. The
// token itself is never read here. UI thread only.
class RemoteTokenButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* remote READ remote WRITE setRemote NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)

public:
    explicit RemoteTokenButtonModel(QObject* parent = nullptr);

    QObject* remote() const;
    void setRemote(QObject* remote);
    bool enabled() const;

    Q_INVOKABLE void renew();

Q_SIGNALS:
    void changed();

private:
    QPointer<RemoteControl> remote_;
};

} // namespace app

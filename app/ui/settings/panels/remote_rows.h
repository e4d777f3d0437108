#pragma once

#include "app/commands/remote_control.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace app {

// The line of "remote.status": "Off", "Listening on 127.0.0.1:<port>" or
// "Can’t listen on port <port>. Pick another.".
QString remoteStatusText(const RemoteStatus& status);

// The remote-control rows' view of the remote control: its status line, and "Copy URLs", which
// puts every command's address on the clipboard only when pressed (they carry the token, so
// they are never logged) and reads "Copied" for 2 s after. Without a remote control it counts
// as off. UI thread only.
class RemoteRowsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* remote READ remote WRITE setRemote NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY changed)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY changed)

public:
    static constexpr int copiedMs = 2000;

    explicit RemoteRowsModel(QObject* parent = nullptr);

    QObject* remote() const;
    void setRemote(QObject* remote);
    QString statusText() const;
    bool canCopy() const;
    QString copyLabel() const;

    Q_INVOKABLE void copy();

Q_SIGNALS:
    void changed();

private:
    QPointer<RemoteControl> remote_;
    QTimer copied_;
};

} // namespace app

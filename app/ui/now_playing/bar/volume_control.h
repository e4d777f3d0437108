#pragma once

#include "app/ui/now_playing/bar/latest_wins.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

class PlayerService;

// The volume part of the player bar (`VolumeControlModel`): the volume shown (the speaker's
// while one plays, else this computer's), the mute button's look and tip, and the slider's
// changes, handed to the player with the latest value winning while one is being applied. UI
// thread only.
class VolumeControlModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(QString muteTip READ muteTip NOTIFY changed)

public:
    explicit VolumeControlModel(QObject* parent = nullptr);

    QObject* service() const;
    void setService(QObject* service);
    void setPlayer(PlayerService* player);

    double volume() const;
    bool muted() const { return volume() == 0; }
    // "Mute" or "Unmute".
    QString muteTip() const { return muted() ? QStringLiteral("Unmute") : QStringLiteral("Mute"); }
    // Volumes the slider handed to the player so far.
    int sent() const { return volumes_.sent(); }

    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();

Q_SIGNALS:
    void changed();

private:
    QPointer<PlayerService> player_;
    LatestWins<double> volumes_;
};

} // namespace app

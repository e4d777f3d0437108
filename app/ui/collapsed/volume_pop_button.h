#pragma once

#include "app/ui/now_playing/bar/volume_control.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

// The compact player's speaker button that opens a small vertical volume panel above itself
// (`VolumePopButton` with `_VolumePanel`): whether the panel is open, the button's and the mute
// button's look and tips, the wheel's steps, and the slider's value for a pointer height. The
// volume is the player's effective one (the speaker's while casting) and goes to the player
// through the bar's volume control, the latest value winning while one is being applied. UI
// thread only.
class VolumePopButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY changed)
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    // "volume" or "volumeMuted".
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    // The button's colour: "accent" while open, else "sub", or "dim" when silent.
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QString tip READ tip NOTIFY changed)
    Q_PROPERTY(QString muteTip READ muteTip NOTIFY changed)
    Q_PROPERTY(double sliderWidth READ sliderWidthOf CONSTANT)
    Q_PROPERTY(double sliderHeight READ sliderHeightOf CONSTANT)
    Q_PROPERTY(double trackInset READ trackInsetOf CONSTANT)
    Q_PROPERTY(double trackLength READ trackLengthOf CONSTANT)

public:
    // The slider's touch area and the track inside it, 8 px from either end.
    static constexpr double sliderWidth = 44;
    static constexpr double sliderHeight = 136;
    static constexpr double trackInset = 8;
    static constexpr double trackLength = sliderHeight - 2 * trackInset;
    // A wheel notch of Qt's 120 units scrolls 100 logical pixels; 100 pixels are a tenth.
    static constexpr double pixelsPerNotch = 100;
    static constexpr double pixelsPerVolume = 1000;

    // The volume for a pointer at height y in the slider's area: the top of the track is 1, its
    // bottom 0, beyond either end clamped.
    static double valueAt(double y);
    // The volume after a wheel turn of `scrolled` logical pixels (positive scrolls down, which
    // lowers it), within 0..1.
    static double afterScroll(double volume, double scrolled);
    // The logical pixels a Qt wheel event scrolls down: its pixel delta when it has one (touch
    // pads), else its angle delta.
    static double scrolledDown(QPointF pixelDelta, QPointF angleDelta);

    explicit VolumePopButtonModel(QObject* parent = nullptr);

    QObject* service() const { return volume_.service(); }
    void setService(QObject* service) { volume_.setService(service); }
    void setPlayer(PlayerService* player) { volume_.setPlayer(player); }
    VolumeControlModel& volumeControl() { return volume_; }

    bool open() const { return open_; }
    double volume() const { return volume_.volume(); }
    bool muted() const { return volume_.muted(); }
    QString icon() const { return muted() ? QStringLiteral("volumeMuted") : QStringLiteral("volume"); }
    QString tone() const;
    QString tip() const { return open_ ? QString() : QStringLiteral("Volume"); }
    QString muteTip() const { return volume_.muteTip(); }

    double sliderWidthOf() const { return sliderWidth; }
    double sliderHeightOf() const { return sliderHeight; }
    double trackInsetOf() const { return trackInset; }
    double trackLengthOf() const { return trackLength; }

    Q_INVOKABLE void toggleOpen();
    Q_INVOKABLE void close();
    Q_INVOKABLE void wheel(QPointF pixelDelta, QPointF angleDelta);
    // Sets the volume for a pointer at height y in the slider's area.
    Q_INVOKABLE void setVolumeAt(double y);
    // How far up the track a pointer at height y is, for the elastic's stretch.
    Q_INVOKABLE double alongTrack(double y) const { return sliderHeight - trackInset - y; }
    Q_INVOKABLE void toggleMute() { volume_.toggleMute(); }

Q_SIGNALS:
    void changed();

private:
    void setOpen(bool open);

    VolumeControlModel volume_;
    bool open_ = false;
};

} // namespace app

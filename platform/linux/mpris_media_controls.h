#pragma once

#include "platform/media_controls.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QVariantMap>

#include <algorithm>

namespace platform {

// The media controls of a freedesktop session: an MPRIS player on the session bus (or the
// connection given), with the root and the Player interface at /org/mpris/MediaPlayer2. It owns
// the name org.mpris.MediaPlayer2.kestrand, or, when another instance has it, that name with
// ".instance<pid>" appended, as MPRIS asks of a second instance.
class MprisMediaControls final : public MediaControls {
    Q_OBJECT

public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString playerInterface;

    // Throws std::runtime_error when the connection is not open or no name can be had.
    explicit MprisMediaControls(QDBusConnection connection);
    ~MprisMediaControls() override;

    QString busName() const { return busName_; }

    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return enabled_; }
    void setMetadata(const Metadata& metadata) override;
    void setTimeline(const Timeline& timeline) override;
    void setPlaying(bool playing) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;

    // What the Player interface reads and asks.
    QString playbackStatus() const;
    QVariantMap metadataMap() const;
    qint64 positionUs() const;
    bool canControl() const { return enabled_; }
    bool canSeek() const { return enabled_ && maxSeekMs_ > 0; }
    double volume() const { return volume_; }
    double rate() const { return rate_; }
    // The rates told as the least and the most: the normal one and the present one.
    double minimumRate() const { return std::min(rate_, 1.0); }
    double maximumRate() const { return std::max(rate_, 1.0); }
    void requestVolume(double volume);
    void press(Button button);
    void playPause();
    void seekBy(qint64 offsetUs);
    void setPositionOf(const QDBusObjectPath& trackId, qint64 positionUs);

    // The object path that stands for a track id.
    static QDBusObjectPath trackPath(const QString& trackId);

Q_SIGNALS:
    // The Player interface's own signal.
    void seeked(qint64 positionUs);

private:
    void tellChanged(const QStringList& names);

    QDBusConnection connection_;
    QString busName_;
    bool enabled_ = false;
    bool playing_ = false;
    Metadata metadata_;
    qint64 positionMs_ = 0;
    qint64 maxSeekMs_ = 0;
    double volume_ = 1.0;
    double rate_ = 1.0;
    QElapsedTimer sincePosition_;
};

} // namespace platform

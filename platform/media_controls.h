#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// The desktop's own media controls (its media overlay and the media keys): they show what plays,
// its timeline and whether it plays, and tell the presses of their buttons. Nothing is shown
// while they are disabled, and presses are not told then.
class MediaControls : public QObject {
    Q_OBJECT

public:
    enum class Button { play, pause, next, previous, fastForward, rewind, stop, record, channelUp, channelDown };

    struct Metadata {
        QString trackId; // tells one shown track from the next; any text
        QString title;
        QString artist;
        QString album;
        QString albumArtist;
        std::optional<QString> artUrl;
        qint64 lengthMs = 0; // 0 when unknown
    };

    // Whole milliseconds.
    struct Timeline {
        qint64 startMs = 0;
        qint64 endMs = 0;
        qint64 positionMs = 0;
        qint64 minSeekMs = 0;
        qint64 maxSeekMs = 0;
    };

    ~MediaControls() override = default;

    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setMetadata(const Metadata& metadata) = 0;
    virtual void setTimeline(const Timeline& timeline) = 0;
    virtual void setPlaying(bool playing) = 0;
    // How fast what plays goes: 1 for normal speed, 1.5 for half again as fast.
    virtual void setRate(double rate) = 0;
    // The player's volume, 0 to 1; shown whether or not the controls are enabled.
    virtual void setVolume(double volume) = 0;

    // Makes the facility ready once per process; throws std::runtime_error with a sentence when
    // this desktop offers none.
    static void initialize();
    // The controls of this desktop, disabled at first; throws std::runtime_error with a sentence
    // when they cannot be made.
    static std::unique_ptr<MediaControls> create();

Q_SIGNALS:
    void pressed(platform::MediaControls::Button button);
    // The desktop asks to move to this place in the shown track.
    void positionRequested(qint64 positionMs);
    // The desktop asks for this volume, 0 to 1.
    void volumeRequested(double volume);

protected:
    using QObject::QObject;
};

} // namespace platform

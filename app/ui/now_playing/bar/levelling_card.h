#pragma once

#include "app/playback/loudness_settings.h"
#include "ks_core/models/track.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;
class PlayerService;

// What the levelling card shows of the player's loudness levelling: whether it is on, the gain
// applied to the playing track against the gain the settings ask for, why the applied one is
// smaller, and the measured and target loudness.
class LevellingCard {
public:
    enum class State { idle, off, measuring, unmeasured, levelled };

    struct AlbumProgress {
        QString albumId;
        int done = 0;
        int total = 0;
        friend bool operator==(const AlbumProgress&, const AlbumProgress&) = default;
    };

    // What the player knows of the playing track's levelling.
    struct Reading {
        std::optional<ks::Track> track; // with the measured gains laid in
        std::optional<double> applied;  // after the volume limit
        std::optional<double> level;    // after the peak limit
        bool measuringThis = false;     // the player measures this very track now
        std::optional<AlbumProgress> album; // the album analysis that runs, for any album
    };

    // The card's figures.
    struct Now {
        State state = State::idle;
        double applied = 0;
        double wanted = 0;
        QString source; // "album gain" or "track gain"; empty when not levelled
        std::optional<double> measured;
        double target = -18;
        QString note; // "capped by its peak", "capped by the volume" or empty
        std::optional<AlbumProgress> album;
        friend bool operator==(const Now&, const Now&) = default;
    };

    static Now of(const Reading& reading, const LoudnessSettings& settings);
    static Reading readingOf(const PlayerService& player);
    // "38% Analyzing" while the album analysis runs; none otherwise.
    static std::optional<QString> albumLine(const Now& now);
    // "+3.2", "−6.0" (with the minus sign U+2212), "0.0".
    static QString db(double value);
    static QString lufs(double value);
    // The big figure and the text beside it.
    static QString figure(const Now& now);
    static QString text(const Now& now);
};

// The levelling card's state as QML sees it (`LevellingCardModel`): its figures for the player
// and the settings, redone on every change of either, and the switch and the track-or-album
// choice, stored through the settings. UI thread only.
class LevellingCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY changed)
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(bool byAlbum READ byAlbum NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool levelled READ levelled NOTIFY changed)
    Q_PROPERTY(QString figure READ figure NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(double applied READ applied NOTIFY changed)
    Q_PROPERTY(double wanted READ wanted NOTIFY changed)
    Q_PROPERTY(bool measuredShown READ measuredShown NOTIFY changed)
    Q_PROPERTY(QString measuredText READ measuredText NOTIFY changed)
    Q_PROPERTY(QString targetText READ targetText NOTIFY changed)

public:
    explicit LevellingCardModel(QObject* parent = nullptr);

    QObject* service() const;
    void setService(QObject* service);
    QObject* settings() const;
    void setSettings(QObject* settings);

    const LevellingCard::Now& now() const { return now_; }
    bool on() const;
    bool byAlbum() const;
    bool busy() const { return now_.album.has_value(); }
    bool levelled() const { return now_.state == LevellingCard::State::levelled; }
    QString figure() const { return LevellingCard::figure(now_); }
    QString text() const { return LevellingCard::text(now_); }
    QString note() const { return levelled() ? now_.note : QString(); }
    double applied() const { return levelled() ? now_.applied : 0; }
    double wanted() const { return levelled() ? now_.wanted : 0; }
    bool measuredShown() const { return levelled() && now_.measured.has_value(); }
    QString measuredText() const { return now_.measured ? LevellingCard::lufs(*now_.measured) : QString(); }
    QString targetText() const { return LevellingCard::lufs(now_.target); }

    Q_INVOKABLE void setOn(bool on);
    Q_INVOKABLE void setByAlbum(bool byAlbum);

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<PlayerService> player_;
    QPointer<AppSettings> settings_;
    LevellingCard::Now now_;
};

} // namespace app

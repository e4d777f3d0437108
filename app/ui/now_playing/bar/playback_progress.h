#pragma once

#include "app/ui/now_playing/bar/latest_wins.h"
#include "ks_core/models/time_values.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ks {
class OneShot;
}

namespace app {

class PlayerService;

// The position and duration feed of the seek rows (`PlaybackProgress`): it follows the player's
// positions, on this computer or on the speaker while casting, and its duration, and tells its
// row once per position update. With `live` off it shows the place of the moment it was switched
// off and listens to nothing. It also gives the seek bar's inputs for the current track and
// seeks with the latest drag position winning while a seek is in flight. UI thread only.
class PlaybackProgress : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    // A position (ms) to show before the first position update; undefined for the player's own.
    Q_PROPERTY(QVariant initial READ initial WRITE setInitial NOTIFY progressChanged)
    Q_PROPERTY(double position READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(double duration READ durationMs NOTIFY progressChanged)
    // The seek bar's inputs for the current track.
    Q_PROPERTY(double value READ value NOTIFY progressChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY progressChanged)
    Q_PROPERTY(double dragLimit READ dragLimit NOTIFY progressChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY progressChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY progressChanged)
    Q_PROPERTY(QString slotText READ slotText NOTIFY progressChanged)
    Q_PROPERTY(int updates READ updates NOTIFY progressChanged)

public:
    // The longest a seek waits for the player's next position before the next one is sent.
    static constexpr qint64 seekAnswerMs = 250;

    explicit PlaybackProgress(QObject* parent = nullptr);
    ~PlaybackProgress() override;

    QObject* service() const;
    void setService(QObject* service);
    void setPlayer(PlayerService* player);
    bool live() const { return live_; }
    void setLive(bool live);
    QVariant initial() const { return initial_; }
    void setInitial(const QVariant& initial);

    ks::Duration position() const { return position_; }
    ks::Duration duration() const { return duration_; }
    double positionMs() const;
    double durationMs() const;
    double value() const;
    bool enabled() const;
    double dragLimit() const;
    QString elapsedText() const;
    QString remainingText() const;
    QString slotText() const;
    // How many times the row was told to redraw (for tests).
    int updates() const { return updates_; }
    // Seeks requested of the player so far.
    int seeksSent() const { return seeks_.sent(); }

    // Seeks to that fraction of the duration; while a seek runs, only the latest waits.
    Q_INVOKABLE void seek(double fraction);

Q_SIGNALS:
    void serviceChanged();
    void liveChanged();
    void progressChanged();

private:
    void follow();
    void takeStill();
    void onPosition(qint64 positionUs);
    void onService();
    ks::Duration durationNow() const;
    void tell();

    QPointer<PlayerService> player_;
    bool live_ = true;
    QVariant initial_;
    ks::Duration position_{0};
    ks::Duration duration_{0};
    int updates_ = 0;
    QMetaObject::Connection positions_;
    QMetaObject::Connection changes_;
    LatestWins<ks::Duration> seeks_;
    // The seek waiting for the player's next position, if one does.
    std::shared_ptr<std::shared_ptr<ks::OneShot>> answer_ = std::make_shared<std::shared_ptr<ks::OneShot>>();
};

} // namespace app

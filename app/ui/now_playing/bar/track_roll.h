#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class PlayerService;

// The rules of the track roll, the animation of a piece of the player bar when playback moves to
// another entry: forward in the queue the old content rises out and the new rises in, backward
// both move down.
class TrackRoll {
public:
    static constexpr int durationMs = 700;
    static constexpr double travel = 24; // px

    // Whether moving from the entry `previous` to `current` went backward, given the queue's entry
    // ids in play order. With repeat all and more than two entries, last to first wraps forward
    // and first to last wraps backward. An entry that is not queued (any more) counts as forward.
    static bool wentBack(const QList<qint64>& entries, qint64 previous, std::optional<qint64> current, bool repeatAll);
    static bool wentBack(const PlayerService& service, qint64 previous);
    // What identifies where playback is: the playing audiobook's id, else the current entry's.
    static std::optional<QVariant> idOf(const PlayerService& service);

    // A piece's vertical offset (px, down is positive) and opacity at in value c and out value a.
    static double offset(int entryDirection, int exitDirection, double c, double a);
    static double opacity(double c, double a);
};

// The state of one roll (`TrackRollModel`): the key of what its piece shows and the entry that
// was current when the key last arrived. The view hands every new key to `change`, which says
// whether the piece stays, is swapped at once, or rolls (and which way). UI thread only.
class TrackRollModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY serviceChanged)
    // The platform asks for less motion: every change is a swap.
    Q_PROPERTY(bool reducedMotion MEMBER reducedMotion_ NOTIFY reducedMotionChanged)

public:
    // What `change` answers: the piece stays, rolls up (forward) or down (back), or is swapped.
    enum Change { stay = 0, up = 1, down = -1, swap = 2 };

    explicit TrackRollModel(QObject* parent = nullptr);

    QObject* service() const;
    void setService(QObject* service);
    void setPlayer(PlayerService* player);

    // The owner rebuilt the roll with this key.
    Q_INVOKABLE int change(const QVariant& key);

Q_SIGNALS:
    void serviceChanged();
    void reducedMotionChanged();

private:
    void remember();

    QPointer<PlayerService> player_;
    bool reducedMotion_ = false;
    bool newPlayer_ = false;
    std::optional<QVariant> id_;
    std::optional<QVariant> key_;
};

} // namespace app

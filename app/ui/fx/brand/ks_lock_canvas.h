#pragma once

#include "app/ui/fx/brand/kestrand_lock_rules.h"

#include <QElapsedTimer>
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// The brand lockup as QML sees it (inside KestrandLock.qml): the wave and the wordmark, animated
// once through the timeline of `mode` from the moment it is made; `done` is sent once when the
// run ends, and the last frame stays. New inputs after that do not restart or retime it.
class KsLockCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(int layout READ layout WRITE setLayout NOTIFY layoutChanged)
    Q_PROPERTY(double time READ time NOTIFY timeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY modeChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit KsLockCanvas(QQuickItem* parent = nullptr);

    int mode() const { return int(mode_); }
    void setMode(int mode);
    int layout() const { return int(layout_); }
    void setLayout(int layout);
    double time() const { return time_; }
    double duration() const { return KsLockTimeline::of(mode_).duration; }
    bool running() const { return running_; }

    // Stops the run and shows the drawing at `seconds` (for pictures of single moments).
    Q_INVOKABLE void seek(double seconds);

    void paint(QPainter* painter) override;

signals:
    void modeChanged();
    void layoutChanged();
    void timeChanged();
    void runningChanged();
    void done();

protected:
    void componentComplete() override;
    void timerEvent(QTimerEvent* event) override;

private:
    void advanceTo(double seconds);

    KsLockMode mode_ = KsLockMode::intro;
    KsLockLayout layout_ = KsLockLayout::horizontal;
    QList<QPainterPath> letters_;
    QElapsedTimer clock_;
    int timer_ = 0;
    double time_ = 0;
    bool started_ = false;
    bool running_ = false;
    bool finished_ = false;
};

} // namespace app

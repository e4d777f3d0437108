/*
 * Drives the flight from the window's frame signals: before each sync the UI thread advances the
 * scene and records it into the canvas, and the sync then hands that recording to the scene graph.
 * Timings taken on the render thread come back by a queued call and, in batches, move a detail
 * target that later steps approach slowly. Cover colours take a similar route: a lookup sets the
 * ink, and the steps ease the scene towards it. Each painted frame asks for the next, so the loop
 * rests while the item is hidden or has no size.
 */
#include "app/visualizer/tunnel_painter/tunnel_view.h"

#include "app/playback/player_service.h"
#include "app/ui/fx/art/art_palette.h"
#include "app/visualizer/tunnel_painter/tunnel_painter.h"
#include "app/visualizer/analysis/visualizer_feed.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGNode>

#include <algorithm>
#include <cmath>

namespace app {

// Without ItemHasContents Qt would not call updatePaintNode. The clock starts here because every
// frame and raster timing is read from it.
TunnelView::TunnelView(QQuickItem* parent) : QQuickItem(parent), scene_(TunnelScene::fresh()) {
    setFlag(ItemHasContents);
    setAcceptHoverEvents(true);
    clock_.start();
}

// The feed is detached only if this view attached it and it still exists; the QPointer reads null
// once the feed is gone.
TunnelView::~TunnelView() {
    for (const auto& c : windowConnections_) disconnect(c);
    if (feed_ && attached_) feed_->detach();
}

// Detail falls by at most 0.25 a second but rises by at most 0.1, so relief comes quicker than
// recovery. From 1 towards 0.5 with dt 0.1 the result is 0.975.
double TunnelView::slewDetail(double current, double target, double dt) {
    return current + std::clamp(target - current, -0.25 * dt, 0.1 * dt);
}

// Maps the item to -1..1 on both axes with up positive: in a 200 by 100 item, (150, 25) gives
// (0.5, 0.5). An empty size gives the centre instead of a division by zero.
QPointF TunnelView::pointerSteer(QPointF position, QSizeF size) {
    if (!(size.width() > 0) || !(size.height() > 0)) return {0, 0};
    return {std::clamp((position.x() / size.width() - 0.5) * 2, -1.0, 1.0),
            std::clamp(-(position.y() / size.height() - 0.5) * 2, -1.0, 1.0)};
}

std::optional<QColor> TunnelView::vivid(const QList<QColor>& palette) {
    std::optional<QColor> best;
    // A colour must score above this to count, so greys and near-greys yield no result. Saturation
    // 0.5 at lightness 0.8 scores 0.5 * (1 - 0.42) = 0.29 and passes. On a tie the earlier colour
    // stays.
    double bestScore = 0.12;
    for (const QColor& colour : palette) {
        const double score =
            double(colour.hslSaturationF()) * (1 - 1.4 * std::abs(double(colour.lightnessF()) - 0.5));
        if (score > bestScore) {
            bestScore = score;
            best = colour;
        }
    }
    if (!best) return std::nullopt;
    const float hue = best->hslHueF();
    return QColor::fromHslF(hue < 0 ? 0 : hue, std::max(0.65f, best->hslSaturationF()), 0.66f);
}

void TunnelView::replaceScene(std::unique_ptr<TunnelScene> scene) {
    scene_ = std::move(scene);
    update();
}

void TunnelView::setFrozen(bool frozen) {
    frozen_ = frozen;
    update();
}

void TunnelView::setFeed(VisualizerFeed* feed) {
    if (feed == feed_) return;
    if (feed_ && attached_) feed_->detach();
    attached_ = false;
    feed_ = feed;
    // Before the component is complete the feed is only stored; componentComplete then attaches
    // it. attached_ keeps attach and detach paired.
    if (feed_ && isComponentComplete()) {
        feed_->attach();
        attached_ = true;
    }
    Q_EMIT feedChanged();
}

void TunnelView::setPlayer(PlayerService* player) {
    if (player == player_) return;
    player_ = player;
    Q_EMIT playerChanged();
}

void TunnelView::setSpeed(int speed) {
    speed = std::clamp(speed, 0, 5);
    if (speed == speed_) return;
    speed_ = speed;
    Q_EMIT speedChanged();
}

void TunnelView::setMouse(bool on) {
    if (on == mouse_) return;
    mouse_ = on;
    Q_EMIT mouseChanged();
}

void TunnelView::setRoll(bool on) {
    if (on == roll_) return;
    roll_ = on;
    Q_EMIT rollChanged();
}

void TunnelView::setReduceMotion(bool on) {
    if (on != reduceMotion_) {
        reduceMotion_ = on;
        Q_EMIT reduceMotionChanged();
    }
    // Runs even when the value is unchanged. With no cover address the default ink is applied
    // again, snapping only before the first step so that a running flight doesn't jump in colour.
    if (!artAddress_) setInk(QColor::fromRgba(defaultInk), !ticked_);
}

void TunnelView::componentComplete() {
    QQuickItem::componentComplete();
    if (feed_ && !attached_) {
        feed_->attach();
        attached_ = true;
    }
    if (!artAddress_) setInk(QColor::fromRgba(defaultInk), !ticked_);
}

// Without snap only the target changes, and step eases the scene to it. Qt reports hue -1 for
// greys, which becomes 0 here.
void TunnelView::setInk(const QColor& colour, bool snap) {
    ink_ = colour;
    if (snap) {
        const float hue = colour.hslHueF();
        scene_->inkHue = hue < 0 ? 0 : hue * 360.0;
        scene_->inkSaturation = std::max(0.7, double(colour.hslSaturationF()));
    }
    Q_EMIT inkChanged();
}

void TunnelView::followArt(const std::optional<ks::Track>& track) {
    const std::optional<QString> id = track ? std::optional(track->id) : std::nullopt;
    if (id == artTrackId_) return;
    artTrackId_ = id;
    const std::optional<QUrl> address = track && artFor ? artFor(*track) : std::nullopt;
    // Tracks that share a cover keep the present ink and cause no second lookup.
    if (address == artAddress_) return;
    artAddress_ = address;
    if (!address) {
        setInk(QColor::fromRgba(defaultInk), false);
        return;
    }
    const QUrl asked = *address;
    ++paletteLookups_;
    // The palette may come after the view has gone (the visualizer closed meanwhile): the answer
    // then waits on the application and finds no view.
    QPointer<TunnelView> self(this);
    ArtPalette::of(asked).then(QCoreApplication::instance(), [self, asked](const QList<QColor>& palette) {
        // Answers can arrive out of order, so one for a cover that has since been replaced is
        // dropped.
        if (!self || self->artAddress_ != asked) return;
        self->setInk(vivid(palette).value_or(QColor::fromRgba(defaultInk)), false);
    });
}

void TunnelView::tick(std::chrono::microseconds elapsed) {
    std::optional<ks::Track> track;
    if (player_)
        if (const QueueEntryPtr entry = player_->currentEntry()) track = entry->track;
    // Stays empty while paused although the track is still passed on, so its colour and features
    // remain in use.
    std::optional<double> position;
    if (player_ && track && player_->playing())
        position = double(player_->positionNow().count() + 80000) / 1e6;
    step(elapsed, track, position);
}

void TunnelView::step(std::chrono::microseconds elapsed, const std::optional<ks::Track>& track,
                      std::optional<double> position) {
    // The first step has no predecessor and counts as 1/60 s. Later ones are held to 0.5 to 100
    // ms, so a stall or a frozen spell doesn't make the flight leap.
    const double dt = lastElapsed_.count() != 0
                          ? std::clamp(double((elapsed - lastElapsed_).count()) / 1e6, 0.0005, 0.1)
                          : 1.0 / 60;
    lastElapsed_ = elapsed;
    TunnelScene& scene = *scene_;
    scene.detail = slewDetail(scene.detail, detailTarget_, dt);

    followArt(track);
    const std::optional<QString> id = track ? std::optional(track->id) : std::nullopt;
    if (id != trackId_) {
        scene.reset();
        trackId_ = id;
    }
    std::shared_ptr<TrackFeatures> features = feed_ && track ? feed_->featuresFor(track) : nullptr;
    // Features may turn up some frames after the track starts, so they are looked up each step,
    // but the timeline is rebuilt only when the pointer differs.
    if (features != features_) {
        features_ = features;
        timeline_ = features ? std::make_shared<const FeaturesTimeline>(FeaturesTimeline{features}) : nullptr;
    }
    scene.timeline = timeline_;
    scene.speedSetting = speed_;
    scene.rollOn = roll_;

    const float inkHueF = ink_.hslHueF();
    const double H = inkHueF < 0 ? 0 : inkHueF * 360.0;
    const double s = ink_.hslSaturationF();
    // Exponential easing: the remaining distance shrinks by e^-2 a second whatever the frame rate,
    // as long as dt isn't clamped.
    const double ease = 1 - std::exp(-2 * dt);
    // The shorter way round the hue circle, in -180..180. From 350 to 10: 10 - 350 + 540 = 200,
    // less 180 gives +20, not -340.
    const double d = tunnel::positiveMod(H - scene.inkHue + 540, 360) - 180;
    scene.inkHue = tunnel::positiveMod(scene.inkHue + d * ease + 360, 360);
    scene.inkSaturation += (std::max(s, 0.7) - scene.inkSaturation) * ease;

    scene.advance(position, reduceMotion_, dt);
    ticked_ = true;
}

void TunnelView::frameTimings(const std::vector<FrameTiming>& batch) {
    double total = 0;
    int count = 0;
    for (const FrameTiming& frame : batch) {
        // The slower of the two spans counts, not their sum, converted from microseconds to
        // milliseconds. Frames above 250 ms are left out so that a single hitch doesn't pull the
        // mean up.
        const double cost = std::max(frame.buildFinish - frame.buildStart, frame.rasterFinish - frame.rasterStart) / 1000;
        if (cost > 250) continue;
        total += cost;
        ++count;
    }
    if (count == 0) return;
    const double m = total / count;
    // Above 12.65 ms the target shrinks in proportion, at most halving per batch and never below
    // 0.2: a mean of 16.5 ms multiplies it by 0.67. Below 7.7 ms it grows by 4 percent; between
    // the two it holds, which prevents constant hunting.
    if (m > 1.15 * targetCostMs) detailTarget_ = std::max(0.2, detailTarget_ * std::max(0.5, targetCostMs / m));
    else if (m < 0.7 * targetCostMs) detailTarget_ = std::min(1.0, detailTarget_ * 1.04);
}

void TunnelView::pointer(QPointF position, QSizeF size) {
    if (!mouse_) return;
    const std::optional<QPointF> previous = lastPointer_;
    lastPointer_ = position;
    if (previous) {
        const QPointF d = position - *previous;
        // Moves of less than a pixel since the previous event don't steer; the first event does.
        if (d.x() * d.x() + d.y() * d.y() < 1) return;
    }
    const QPointF steer = pointerSteer(position, size);
    scene_->pointer(steer.x(), steer.y());
}

void TunnelView::hoverMoveEvent(QHoverEvent* event) {
    pointer(event->position(), size());
    // Ignoring the event lets hover reach the items beneath.
    event->ignore();
}

void TunnelView::hoverEnterEvent(QHoverEvent* event) {
    pointer(event->position(), size());
    event->ignore();
}

void TunnelView::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) followWindow(value.window);
    // onFrame stops requesting frames while hidden, so showing the item has to restart the loop.
    if (change == ItemVisibleHasChanged && value.boolValue) update();
    QQuickItem::itemChange(change, value);
}

void TunnelView::followWindow(QQuickWindow* window) {
    for (const auto& c : windowConnections_) disconnect(c);
    windowConnections_.clear();
    window_ = window;
    if (!window) return;
    // The frame's tick on the UI thread, just before the scene graph syncs.
    windowConnections_.push_back(connect(window, &QQuickWindow::afterAnimating, this, &TunnelView::onFrame));
    // The raster time of each frame, measured where it is spent and reported back: from the start
    // of the render pass to the end of the frame, since a software rasteriser (llvmpipe) does its
    // work when the frame is flushed and presented, after the pass has only been recorded.
    windowConnections_.push_back(connect(
        window, &QQuickWindow::beforeRendering, this,
        [this] { rasterStart_ = double(clock_.nsecsElapsed()) / 1000; }, Qt::DirectConnection));
    // Direct connections run on the thread that renders, so rasterStart_ needs no lock. The values
    // are copied into the queued call, and the UI thread never reads that field.
    windowConnections_.push_back(connect(
        window, &QQuickWindow::afterFrameEnd, this,
        [this] {
            const double start = rasterStart_;
            const double finish = double(clock_.nsecsElapsed()) / 1000;
            QMetaObject::invokeMethod(this, [this, start, finish] { onRaster(start, finish); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection));
    update();
}

void TunnelView::onFrame() {
    if (!isVisible() || width() <= 0 || height() <= 0) return;
    pending_.buildStart = double(clock_.nsecsElapsed()) / 1000;
    if (!frozen_) tick(std::chrono::microseconds(clock_.nsecsElapsed() / 1000));
    canvas_.begin();
    paintTunnel(canvas_, size(), *scene_);
    pending_.buildFinish = double(clock_.nsecsElapsed()) / 1000;
    update();
}

// Reached through the queued call, so pending_ and batch_ stay on the UI thread.
void TunnelView::onRaster(double start, double finish) {
    FrameTiming frame = pending_;
    frame.rasterStart = start;
    frame.rasterFinish = finish;
    batch_.push_back(frame);
    // Reported in batches of about a tenth of a second.
    if (batch_.size() >= 6) {
        frameTimings(batch_);
        batch_.clear();
    }
}

// Qt calls this during the sync with the UI thread blocked, which is why canvas_ can be read
// without a lock. The scene graph owns the returned node and passes it back next time.
QSGNode* TunnelView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QSGNode* root = old ? old : new QSGNode;
    canvas_.update(root);
    return root;
}

} // namespace app

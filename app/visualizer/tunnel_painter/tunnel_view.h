#pragma once

#include "app/playback/player_service.h"
#include "app/visualizer/tunnel_painter/tunnel_graph_canvas.h"
#include "app/visualizer/tunnel/tunnel_scene.h"
#include "app/visualizer/analysis/visualizer_feed.h"

#include "ks_core/models/track.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// The tunnel flight, full size: owns one scene for its life, advances it every frame from the
// play position (80 ms ahead), the playing track's features and the speed and roll switches,
// colours it from the cover art, lowers its detail when frames take too long, steers it with the
// pointer when asked, and paints it through the scene graph (additive neon over a dark sky).
class TunnelView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(app::VisualizerFeed* feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(app::PlayerService* player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(bool mouse READ mouse WRITE setMouse NOTIFY mouseChanged)
    Q_PROPERTY(bool roll READ roll WRITE setRoll NOTIFY rollChanged)
    // The platform's wish that animations be turned off.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    static constexpr QRgb defaultInk = 0xFFA68BFF;
    static constexpr double targetCostMs = 11;

    // One frame's timings in microseconds on one clock.
    struct FrameTiming {
        double buildStart = 0;
        double buildFinish = 0;
        double rasterStart = 0;
        double rasterFinish = 0;
    };

    explicit TunnelView(QQuickItem* parent = nullptr);
    ~TunnelView() override;

    static double slewDetail(double current, double target, double dt);
    static QPointF pointerSteer(QPointF position, QSizeF size);
    // The most vivid colour of a palette, raised to a saturation of 0.65 at lightness 0.66.
    static std::optional<QColor> vivid(const QList<QColor>& palette);

    VisualizerFeed* feed() const { return feed_; }
    void setFeed(VisualizerFeed* feed);
    PlayerService* player() const { return player_; }
    void setPlayer(PlayerService* player);
    int speed() const { return speed_; }
    void setSpeed(int speed);
    bool mouse() const { return mouse_; }
    void setMouse(bool on);
    bool roll() const { return roll_; }
    void setRoll(bool on);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    // The cover address of a track; none without one. Set by whoever builds the view.
    std::function<std::optional<QUrl>(const ks::Track&)> artFor;

    // One step of the flight at the ticker's elapsed time, with the player's track and position.
    void tick(std::chrono::microseconds elapsed);
    // The step itself, with the track playing (none without) and its position in seconds (none
    // while paused or without a track).
    void step(std::chrono::microseconds elapsed, const std::optional<ks::Track>& track,
              std::optional<double> position);
    // How often a cover's palette was asked for.
    int paletteLookups() const { return paletteLookups_; }
    void frameTimings(const std::vector<FrameTiming>& batch);
    void pointer(QPointF position, QSizeF size);

    TunnelScene& scene() { return *scene_; }
    // A flight of a chosen seed in place of the view's own (stills and benchmarks).
    void replaceScene(std::unique_ptr<TunnelScene> scene);
    // Frozen, the view paints its scene as it stands each frame without advancing it.
    void setFrozen(bool frozen);
    double detailTarget() const { return detailTarget_; }
    QColor ink() const { return ink_; }
    const TunnelGraphCanvas& canvas() const { return canvas_; }

Q_SIGNALS:
    void feedChanged();
    void playerChanged();
    void speedChanged();
    void mouseChanged();
    void rollChanged();
    void reduceMotionChanged();
    void inkChanged();

protected:
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;

private:
    void followWindow(QQuickWindow* window);
    void onFrame();
    void onRaster(double start, double finish);
    void followArt(const std::optional<ks::Track>& track);
    void setInk(const QColor& colour, bool snap);

    std::unique_ptr<TunnelScene> scene_;
    QPointer<VisualizerFeed> feed_;
    QPointer<PlayerService> player_;
    bool attached_ = false;
    int speed_ = 3;
    bool mouse_ = false;
    bool roll_ = true;
    bool reduceMotion_ = false;
    bool frozen_ = false;
    double detailTarget_ = 1;
    std::chrono::microseconds lastElapsed_{0};
    bool ticked_ = false;
    std::optional<QString> trackId_;
    std::shared_ptr<TrackFeatures> features_;
    std::shared_ptr<const FeaturesTimeline> timeline_;
    std::optional<QString> artTrackId_;
    std::optional<QUrl> artAddress_;
    QColor ink_ = QColor::fromRgba(defaultInk);
    std::optional<QPointF> lastPointer_;
    int paletteLookups_ = 0;

    TunnelGraphCanvas canvas_;
    QPointer<QQuickWindow> window_;
    std::vector<QMetaObject::Connection> windowConnections_;
    QElapsedTimer clock_;
    FrameTiming pending_;
    std::vector<FrameTiming> batch_;
    double rasterStart_ = 0; // render thread only
};

} // namespace app

#pragma once

#include "app/ui/fx/art/backdrop_uniforms.h"
#include "ks_core/base/clock.h"

#include <QObject>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

// What the galaxy backdrop does from moment to moment: a live intro and live warps driven by the
// frame ticker of its QML, and at rest a still picture refreshed three times a second instead of
// the shader running each frame. Its QML tells it the environment (program loaded, reduced
// motion, page on stage and settled, application visible, size) and renders the stills it asks
// for. UI thread only.
class GalaxyBackdropState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool programReady READ programReady WRITE setProgramReady NOTIFY environmentChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY environmentChanged)
    Q_PROPERTY(bool onStage READ onStage WRITE setOnStage NOTIFY environmentChanged)
    Q_PROPERTY(bool settled READ settled WRITE setSettled NOTIFY environmentChanged)
    Q_PROPERTY(bool appVisible READ appVisible WRITE setAppVisible NOTIFY environmentChanged)
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY skyChanged)
    Q_PROPERTY(bool live READ live NOTIFY modeChanged)
    Q_PROPERTY(bool resting READ resting NOTIFY modeChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY modeChanged)
    Q_PROPERTY(bool hasStill READ hasStill NOTIFY skyChanged)
    Q_PROPERTY(bool showsStill READ showsStill NOTIFY skyChanged)
    Q_PROPERTY(QVariantList uniforms READ uniforms NOTIFY skyChanged)
    Q_PROPERTY(double energy READ energy NOTIFY skyChanged)
    Q_PROPERTY(double reveal READ reveal NOTIFY skyChanged)

public:
    static constexpr qint64 restIntervalMs = 333; // 333,333 µs, on a millisecond timer
    static constexpr qint64 resizeDebounceMs = 200;

    explicit GalaxyBackdropState(QObject* parent = nullptr);
    GalaxyBackdropState(ks::Clock& clock, QObject* parent = nullptr);
    ~GalaxyBackdropState() override;

    bool programReady() const { return programReady_; }
    void setProgramReady(bool ready);
    bool reducedMotion() const { return reducedMotion_; }
    void setReducedMotion(bool reduced);
    bool onStage() const { return onStage_; }
    void setOnStage(bool onStage);
    bool settled() const { return settled_; }
    void setSettled(bool settled);
    bool appVisible() const { return appVisible_; }
    void setAppVisible(bool visible);
    QSizeF size() const { return size_; }
    void setSize(QSizeF size);
    double strength() const { return strength_; }
    void setStrength(double strength);

    bool live() const { return live_; }
    bool resting() const { return resting_; }
    bool failed() const { return failed_; }
    bool hasStill() const { return hasStill_; }
    // Draw the still instead of the shader: the sky is at rest and a still is there.
    bool showsStill() const { return hasStill_ && sky_.atRest(); }
    QVariantList uniforms() const;
    double energy() const { return sky_.energy; }
    double reveal() const { return sky_.reveal; }
    const GalaxySky& sky() const { return sky_; }
    int stillsAsked() const { return stillsAsked_; }

    // One warp pulse (the genre map's signal); ignored under reduced motion.
    Q_INVOKABLE void pulse();
    // One frame of the live ticker.
    Q_INVOKABLE void tick();
    // The QML's answer to stillWanted: the still is set, or it failed with that error.
    Q_INVOKABLE void stillRendered();
    Q_INVOKABLE void stillFailed(const QString& error);
    // The shader program could not be loaded.
    Q_INVOKABLE void programFailed(const QString& error);

signals:
    void environmentChanged();
    void sizeChanged();
    void modeChanged();
    void skyChanged();
    // Render the sky (at strength 1) into a still picture of the current size at device resolution.
    void stillWanted();

private:
    void wake();
    void startLive();
    void stopLive();
    void startRest();
    void stopRest();
    void restStep();
    void renderStill();
    void setMode(bool live, bool resting);

    ks::Clock& clock_;
    GalaxySky sky_;
    bool programReady_ = false;
    bool reducedMotion_ = false;
    bool onStage_ = true;
    bool settled_ = true;
    bool appVisible_ = true;
    QSizeF size_;
    double strength_ = 1;
    bool live_ = false;
    bool resting_ = false;
    bool failed_ = false;
    bool hasStill_ = false;
    bool firstTick_ = true;
    qint64 lastTickUs_ = 0;
    qint64 lastRestUs_ = 0;
    int stillsAsked_ = 0;
    std::unique_ptr<ks::ClockTimer> restTimer_;
    std::unique_ptr<ks::ClockTimer> resizeTimer_;
};

} // namespace app

#pragma once

#include "app/visualizer/sidebar/sidebar_analyzer.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

class LiveWindow;
class OnScreen;
class SpectrumAnalyzerItem;

// The analyzer's choices as QML passes them: "compact", "scope", "speed", "peaks", "colors",
// "meter", "range", "bands" and "postEq", the enums by their stored names. A missing or
// unknown value reads as the default.
QVariantMap analyzerParamsMap(const AnalyzerParams& params);
AnalyzerParams analyzerParamsFrom(const QVariantMap& map);

// The analyzer as a QML item: it measures what the player plays (after the equalizer when
// asked) and draws the bars, the scope trace or the stereo meters over its whole box. It
// measures only while it exists and can be seen: hidden, covered, in a minimised window or one
// that is not on screen it stands still. While `ownWindow` holds (nothing of the window is to
// show over it) it draws in a window of its own over its place (`LiveWindow`), kept within
// `frame`, a rounded box drawn over it, by `frameInset`; `fill` is what lies under it.
class SpectrumAnalyzerView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QObject* equalizer READ equalizer WRITE setEqualizer NOTIFY playerChanged)
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(bool ownWindow READ ownWindow WRITE setOwnWindow NOTIFY ownWindowChanged)
    Q_PROPERTY(QQuickItem* frame READ frame WRITE setFrame NOTIFY ownWindowChanged)
    Q_PROPERTY(qreal frameRadius READ frameRadius WRITE setFrameRadius NOTIFY ownWindowChanged)
    Q_PROPERTY(qreal frameInset READ frameInset WRITE setFrameInset NOTIFY ownWindowChanged)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY ownWindowChanged)
    Q_PROPERTY(bool inOwnWindow READ inOwnWindow NOTIFY inOwnWindowChanged)

public:
    explicit SpectrumAnalyzerView(QQuickItem* parent = nullptr);
    ~SpectrumAnalyzerView() override;

    QObject* player() const;
    void setPlayer(QObject* player);
    QObject* equalizer() const;
    void setEqualizer(QObject* equalizer);
    QVariantMap params() const { return analyzerParamsMap(params_); }
    void setParams(const QVariantMap& params);

    bool ownWindow() const { return ownWindow_; }
    void setOwnWindow(bool own);
    QQuickItem* frame() const { return frame_; }
    void setFrame(QQuickItem* frame);
    qreal frameRadius() const { return frameRadius_; }
    void setFrameRadius(qreal radius);
    qreal frameInset() const { return frameInset_; }
    void setFrameInset(qreal inset);
    QColor fill() const { return fill_; }
    void setFill(const QColor& fill);
    // The drawing shows from the window of its own now.
    bool inOwnWindow() const;

    SpectrumAnalyzer* analyzer() const { return analyzer_.get(); }
    // The drawing in this item's window, and the one in the window of its own.
    SpectrumAnalyzerItem* drawing() const { return drawing_; }
    SpectrumAnalyzerItem* ownDrawing() const { return ownDrawing_; }
    LiveWindow& liveWindow() const { return *live_; }

Q_SIGNALS:
    void playerChanged();
    void paramsChanged();
    void ownWindowChanged();
    void inOwnWindowChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void remake();
    void placeDrawing();
    void frameLiveWindow();

    QPointer<PlayerService> player_;
    QPointer<EqController> equalizer_;
    AnalyzerParams params_;
    std::unique_ptr<SpectrumAnalyzer> analyzer_;
    SpectrumAnalyzerItem* drawing_ = nullptr;
    OnScreen* sight_ = nullptr;
    std::unique_ptr<LiveWindow> live_;
    SpectrumAnalyzerItem* ownDrawing_ = nullptr;
    bool ownWindow_ = false;
    QPointer<QQuickItem> frame_;
    qreal frameRadius_ = 0;
    qreal frameInset_ = 0;
    QColor fill_ = Qt::black;
};

} // namespace app

#pragma once

#include "app/ui/fx/frames/live_window_place.h"
#include "app/visualizer/sidebar/sidebar_analyzer.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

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
// that is not on screen it stands still. While its window of its own is `up` (see
// `LiveWindowPlace`), it draws there and not here.
class SpectrumAnalyzerView : public LiveWindowPlace {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QObject* equalizer READ equalizer WRITE setEqualizer NOTIFY playerChanged)
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)

public:
    explicit SpectrumAnalyzerView(QQuickItem* parent = nullptr);
    ~SpectrumAnalyzerView() override;

    QObject* player() const;
    void setPlayer(QObject* player);
    QObject* equalizer() const;
    void setEqualizer(QObject* equalizer);
    QVariantMap params() const { return analyzerParamsMap(params_); }
    void setParams(const QVariantMap& params);

    SpectrumAnalyzer* analyzer() const { return analyzer_.get(); }
    // The drawing in this item's window, and the one in the window of its own.
    SpectrumAnalyzerItem* drawing() const { return drawing_; }
    SpectrumAnalyzerItem* ownDrawing() const { return ownDrawing_; }

Q_SIGNALS:
    void playerChanged();
    void paramsChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void remake();
    void placeDrawing();

    QPointer<PlayerService> player_;
    QPointer<EqController> equalizer_;
    AnalyzerParams params_;
    std::unique_ptr<SpectrumAnalyzer> analyzer_;
    SpectrumAnalyzerItem* drawing_ = nullptr;
    OnScreen* sight_ = nullptr;
    SpectrumAnalyzerItem* ownDrawing_ = nullptr;
};

} // namespace app

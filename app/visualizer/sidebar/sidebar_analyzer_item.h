#pragma once

#include "app/visualizer/sidebar/sidebar_analyzer.h"

#include <QColor>
#include <QLinearGradient>
#include <QPointer>
#include <QQuickPaintedItem>

#include <vector>

namespace app {

// Draws a SpectrumAnalyzer: the LED level meter when collapsed, else the bar spectrum or the
// scope trace. A frame of the analyzer is drawn only when it shows something else than the last
// one drawn: a bar's top or cap at another device pixel, another LED lit, the trace a quarter of
// a pixel away, another size or look; the bars' tops lie on whole device pixels.
class SpectrumAnalyzerItem final : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit SpectrumAnalyzerItem(QQuickItem* parent = nullptr);

    void setAnalyzer(SpectrumAnalyzer* analyzer);
    SpectrumAnalyzer* analyzer() const { return analyzer_; }

    void paint(QPainter* painter) override;

    // What a frame of the analyzer as it is now shows, in device pixels.
    std::vector<int> picture() const;
    // Frames drawn since the analyzer was set.
    quint64 paintCount() const { return paints_; }

    // The blend of the scheme's colours at x (0 at the bottom, 1 at the top).
    static QColor colorAt(const std::array<QColor, 4>& colors, double x);

private:
    void paintBars(QPainter& painter, const MeterBars& bars, bool caps);
    void paintLeds(QPainter& painter, const MeterBars& bars, bool caps);
    void paintScope(QPainter& painter, const ScopeTrace& trace);

    void frame();
    double ratio() const;

    QPointer<SpectrumAnalyzer> analyzer_;
    QMetaObject::Connection repaints_;
    std::vector<int> shown_;
    quint64 paints_ = 0;
    // Kept across frames: the gradient until the size or colours change, the LED colours until
    // the segment count does.
    QLinearGradient gradient_;
    QSizeF gradientSize_;
    AnalyzerColors gradientColors_ = AnalyzerColors::classic;
    std::vector<QColor> segmentColors_;
    AnalyzerColors segmentScheme_ = AnalyzerColors::classic;
};

} // namespace app

#pragma once

#include "app/visualizer/sidebar/sidebar_analyzer.h"

#include <QColor>
#include <QLinearGradient>
#include <QPointer>
#include <QQuickPaintedItem>

#include <vector>

namespace app {

// Draws a SpectrumAnalyzer: the LED level meter when collapsed, else the bar spectrum or the
// scope trace. It repaints on every frame of the analyzer.
class SpectrumAnalyzerItem final : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit SpectrumAnalyzerItem(QQuickItem* parent = nullptr);

    void setAnalyzer(SpectrumAnalyzer* analyzer);
    SpectrumAnalyzer* analyzer() const { return analyzer_; }

    void paint(QPainter* painter) override;

    // The blend of the scheme's colours at x (0 at the bottom, 1 at the top).
    static QColor colorAt(const std::array<QColor, 4>& colors, double x);

private:
    void paintBars(QPainter& painter, const MeterBars& bars, bool caps);
    void paintLeds(QPainter& painter, const MeterBars& bars, bool caps);
    void paintScope(QPainter& painter, const ScopeTrace& trace);

    QPointer<SpectrumAnalyzer> analyzer_;
    QMetaObject::Connection repaints_;
    // Kept across frames: the gradient until the size or colours change, the LED colours until
    // the segment count does.
    QLinearGradient gradient_;
    QSizeF gradientSize_;
    AnalyzerColors gradientColors_ = AnalyzerColors::classic;
    std::vector<QColor> segmentColors_;
    AnalyzerColors segmentScheme_ = AnalyzerColors::classic;
};

} // namespace app

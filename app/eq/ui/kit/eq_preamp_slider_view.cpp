/*
 * Draws the preamp slider and converts between decibels and places along it. position() turns the
 * stored preamp into a share of the scale for paint(), and dbAt() turns a pointer's x back into
 * decibels. The item handles no input itself; its owner sets the state through the properties,
 * whose setters signal and ask for a repaint.
 */
#include "app/eq/ui/kit/eq_preamp_slider_view.h"

#include "app/eq/ui/eq_tokens.h"

#include <QHash>
#include <QPainter>
#include <QStaticText>

#include <algorithm>

namespace app {
namespace {

// The scale's labels, laid out once for the process.
const QStaticText& scaleLabel(const QString& text) {
    static QHash<QString, QStaticText> labels;
    auto found = labels.find(text);
    if (found == labels.end()) {
        QStaticText made(text);
        made.setTextFormat(Qt::PlainText);
        // Prepared with the same font that paint() sets, since a static text is laid out again
        // when the painter's font differs.
        made.prepare(QTransform(), eqText(8.5, std::nullopt, 1.0, true, 0, 500).font());
        found = labels.insert(text, made);
    }
    // The reference points into the hash, and a later insertion may move the entries, so use it
    // before asking for the next label.
    return *found;
}

} // namespace

EqPreampSliderView::EqPreampSliderView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(200, 30);
}

void EqPreampSliderView::setDb(double db) {
    if (db_ == db) return;
    const double before = position();
    db_ = db;
    if (position() == before) return;
    Q_EMIT lookChanged();
    update();
}

void EqPreampSliderView::setAutomatic(bool automatic) {
    if (auto_ == automatic) return;
    auto_ = automatic;
    Q_EMIT lookChanged();
    update();
}

void EqPreampSliderView::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    Q_EMIT lookChanged();
    update();
}

// 6 dB gives 18 / 24 = 0.75; −20 dB is held at 0.
double EqPreampSliderView::position() const { return std::clamp((db_ + 12) / 24, 0.0, 1.0); }

double EqPreampSliderView::dbAt(double x) const {
    // At width 200 the span is 186, so x = 100 gives 93 / 186 = 0.5, or 0 dB. An item no wider
    // than 14 has no span and answers 0 dB.
    const double span = width() - 14;
    return span > 0 ? std::clamp((x - 7) / span, 0.0, 1.0) * 24 - 12 : 0;
}

void EqPreampSliderView::paint(QPainter* painter) {
    const EqColors& c = EqColors::standard();
    const double w = width();
    // The inverse of dbAt(): both must use the same 7 and 14, or the thumb would not sit under the
    // pointer.
    const auto x = [w](double f) { return (w - 14) * f + 7; };
    const double t = position();
    const double h = hovered_ ? 1 : 0;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const bool middle = f == 0.5;
        painter->fillRect(QRectF(x(f) - 0.5, 16, 1, middle ? 5 : 3), middle ? c.dimGrey : c.darkGrey);
    }
    painter->setBrush(c.border);
    // Reaches 2 past either end of the scale, so the rounded corners lie outside the usable range.
    painter->drawRoundedRect(QRectF(QPointF(x(0) - 2, 9), QPointF(x(1) + 2, 13)), 2, 2);
    QColor fill = auto_ ? c.mutedGrey : c.lightViolet;
    if (auto_) fill.setAlphaF(0.6f);
    painter->setBrush(fill);
    // Sorting the two ends keeps the width from going negative: at −6 dB and width 200 the bar
    // runs from 53.5 to 100.
    painter->drawRoundedRect(QRectF(QPointF(std::min(x(0.5), x(t)), 9), QPointF(std::max(x(0.5), x(t)), 13)), 2, 2);
    painter->setPen(c.mutedGrey);
    painter->setFont(eqText(8.5, std::nullopt, 1.0, true, 0, 500).font());
    for (const auto& [f, text] : {std::pair{0.0, QStringLiteral("\u221212")}, std::pair{0.5, QStringLiteral("0")},
                                  std::pair{1.0, QStringLiteral("+12")}}) {
        const QStaticText& label = scaleLabel(text);
        // The end labels would stick out when centred on their ticks, so they are pushed back
        // inside the box.
        const double left = std::clamp(x(f) - label.size().width() / 2, 0.0, w - label.size().width());
        painter->drawStaticText(QPointF(left, 22), label);
    }
    // Drops the pen of the labels, which would outline the shadow and the solid thumb.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 102));
    painter->drawEllipse(QPointF(x(t), 12), 7 + h, 7 + h);
    if (auto_) {
        painter->setBrush(c.panel);
        painter->setPen(QPen(c.mutedGrey, 2));
        // Radius 6 plus half of the pen's 2 gives an outer radius of 7, the same as the solid
        // thumb.
        painter->drawEllipse(QPointF(x(t), 11), 6 + h, 6 + h);
    } else {
        painter->setBrush(Qt::white);
        painter->drawEllipse(QPointF(x(t), 11), 7 + h, 7 + h);
        painter->setBrush(c.violet);
        painter->drawEllipse(QPointF(x(t), 11), 4, 4);
    }
}

} // namespace app

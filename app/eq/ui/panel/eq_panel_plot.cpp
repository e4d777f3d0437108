/*
 * Turns the panel's bands, scale and flags into what the plot paints, and positions on the plot
 * back into frequency and gain. EqPanelState gives the mapping and the scene. The curve and
 * dynamic views hear its changed signal, build a new painter from it and compare it with the one
 * they hold, so that a change which looks the same costs no repaint. The curves are split over
 * three stacked items that repaint apart from each other. The dynamic view also follows the band
 * meter, whose readings reach its painter through a callback.
 */
#include "app/eq/ui/panel/eq_panel_plot.h"

#include "app/eq/eq_controller.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/eq_tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// The plot's layers are clipped to its rounded corners.
void clipToPlot(QPainter& painter, QSizeF size) {
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
    painter.setClipPath(corners);
}

} // namespace

// Mapping and adding ---------------------------------------------------------------------------

double EqPanelState::px(double freq) const { return eqX(freq, plotWidth()); }
double EqPanelState::freqAt(double x) const { return eqFreqAt(x, plotWidth()); }
double EqPanelState::py(double db) const { return eqY(db, range(), plotHeight()); }
double EqPanelState::dbAt(double y) const { return eqDbAt(y, range(), plotHeight()); }

// Gives the origin while there is no plot item, or it has no size or no window, so callers get a
// usable point before the plot is laid out.
QPointF EqPanelState::plotLocal(QPointF scenePosition) const {
    if (!plot_ || plot_->width() <= 0 || plot_->height() <= 0 || !plot_->window()) return {0, 0};
    return plot_->mapFromScene(scenePosition);
}

void EqPanelState::addBandAtPlot(double x, double y) {
    if (!eq_ || !points_ || bands_.size() >= EqController::maxEditedBands) return;
    addBandAt(freqAt(x), dbAt(y));
}

std::optional<int> EqPanelState::addBandAt(double freq, double db) {
    if (!eq_) return std::nullopt;
    EqBand band;
    band.shape = EqShape::bell;
    // Whole hertz, held within 20 to 20000: 19.6 rounds to 20, and 25000 becomes 20000.
    band.freq = std::clamp(double(std::lround(freq)), 20.0, 20000.0);
    // Clamped first, then rounded to 0.1 dB: 3.27 becomes 32.7, then 33, then 3.3. The limits are
    // whole tenths themselves, so rounding can't step past them.
    band.gain = std::round(std::clamp(db, -24.0, 24.0) * 10) / 10;
    band.q = 1.0;
    band.slope = 24;
    band.on = true;
    band.place = EqPlace::both;
    band.dyn = false;
    band.threshold = -30;
    band.range = -4;
    band.attack = 20;
    band.release = 200;
    const std::optional<int> index = eq_->addBand(band);
    if (index) select(*index);
    return index;
}

// Plot controls ----------------------------------------------------------------------------

void EqPanelState::chooseScale(int scale) {
    if (eq_) eq_->setScale(scale);
}

void EqPanelState::chooseCount(int count) {
    if (!eq_ || count == count_) return;
    // The count differs from the panel's here. When the controller already holds it there is
    // nothing to set, so the bands are made for it instead.
    if (count == eq_->graphicCount()) eq_->makeGraphic();
    else eq_->setGraphicCount(count);
}

void EqPanelState::makeGraphicBands() {
    if (!eq_) return;
    Batch batch(*this);
    // The count goes first, so that makeGraphic runs with the controller and the panel agreeing on
    // it.
    if (eq_->graphicCount() != count_) eq_->setGraphicCount(count_);
    eq_->makeGraphic();
}

void EqPanelState::backToParametric() {
    if (eq_) eq_->setView(EqView::parametric);
}

void EqPanelState::chooseLayer(const QString& layer) {
    if (!eq_) return;
    Batch batch(*this);
    if (menu_ == QLatin1String("shape")) closeMenu();
    // Any name but correction picks the preset layer. The switch comes before the selection
    // because editedBands is then read for the new layer: its first band is selected, or none when
    // it is empty.
    eq_->setLayer(layer == QLatin1String("correction") ? EqLayer::correction : EqLayer::preset);
    selected_ = eq_->editedBands().isEmpty() ? std::nullopt : std::optional<int>(0);
    pending_ = true;
}

// What the plot shows --------------------------------------------------------------------------

EqCurveScene EqPanelState::scene() const {
    EqCurveScene scene;
    scene.model = curves_;
    scene.scale = scale();
    scene.showsPoints = points_;
    scene.showsLive = live_;
    scene.selected = points_ ? selected_ : std::nullopt;
    scene.soloed = eq_ ? eq_->solo() : std::nullopt;
    scene.bypassed = bypassHeld();
    scene.on = on();
    return scene;
}

QString EqPanelState::statusText() const {
    if (!eq_) return {};
    // The first match wins, so off hides bypass and bypass hides solo. The solo band is counted
    // from one: index 2 reads as band 3.
    if (!eq_->on()) return QStringLiteral("Off");
    if (eq_->bypassHeld()) return QStringLiteral("Bypassed");
    if (soloOn_) return QStringLiteral("Solo: band %1").arg(*eq_->solo() + 1);
    return {};
}

QColor EqPanelState::statusDot() const {
    return on() ? EqColors::standard().lime : EqColors::standard().inactiveGrey;
}

QString EqPanelState::legendCorrection() const {
    return correctionOn() ? QStringLiteral("Correction") : QStringLiteral("Correction (off)");
}

QColor EqPanelState::legendCorrectionColour() const {
    return correctionOn() ? EqColors::standard().lightViolet : EqColors::standard().darkGrey;
}

QString EqPanelState::blockedTitle() const { return QStringLiteral("These bands don\u2019t fit the graphic view"); }

QString EqPanelState::blockedText() const {
    const qsizetype n = bands_.size();
    return QStringLiteral("This ") + QStringLiteral("preset") + QStringLiteral(" has ") + QString::number(n) +
           QStringLiteral(" ") + (n == 1 ? QStringLiteral("band") : QStringLiteral("bands")) +
           QStringLiteral(" with shapes or placements the graphic view can\u2019t show. Kestrand can make ") +
           QString::number(count_) + QStringLiteral(" fixed bands that follow the current curve.");
}

QString EqPanelState::makeLabel() const { return QStringLiteral("Make %1 graphic bands").arg(count_); }

// Painted layers -------------------------------------------------------------------------------

EqGridView::EqGridView(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void EqGridView::setScale(int scale) {
    // The new painter is compared with the one it replaces. On the first call there is none, so
    // the grid repaints and signals even when the scale equals the default 12.
    EqGridPainter next(scale);
    const bool repaint = !painter_ || next.shouldRepaint(*painter_);
    scale_ = scale;
    painter_ = next;
    if (!repaint) return;
    Q_EMIT scaleChanged();
    update();
}

void EqGridView::paint(QPainter* painter) {
    if (!painter_) painter_.emplace(scale_);
    clipToPlot(*painter, size());
    painter_->paint(*painter, size());
}

EqCurvesLayer::EqCurvesLayer(EqCurvesPainter::Layer layer, QQuickItem* parent) : QQuickPaintedItem(parent), layer_(layer) {
    // shouldRepaint is not told the size, so a resize has to ask for its own repaint.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void EqCurvesLayer::follow(const EqCurvesPainter& painter) {
    const bool repaint = !painter_ || painter.shouldRepaint(*painter_, layer_);
    // Taken either way, so that the next scene is compared with this one.
    painter_ = painter;
    if (repaint) update();
}

void EqCurvesLayer::paint(QPainter* painter) {
    if (!painter_) return;
    ++paints_;
    clipToPlot(*painter, size());
    painter_->paint(*painter, size(), layer_);
    Q_EMIT painted();
}

EqCurvesView::EqCurvesView(QQuickItem* parent) : QQuickItem(parent) {
    for (EqCurvesPainter::Layer layer :
         {EqCurvesPainter::Layer::below, EqCurvesPainter::Layer::still, EqCurvesPainter::Layer::above}) {
        // Made from back to front, since later children stack over earlier ones. The view is their
        // parent and deletes them; layers_ only borrows the pointers.
        auto* made = new EqCurvesLayer(layer, this);
        connect(made, &EqCurvesLayer::painted, this, &EqCurvesView::painted);
        layers_.push_back(made);
    }
}

int EqCurvesView::paints() const {
    int sum = 0;
    for (const EqCurvesLayer* layer : layers_) sum += layer->paints();
    return sum;
}

void EqCurvesView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A parent item doesn't resize its children, so the layers are kept at the view's size here.
    for (EqCurvesLayer* layer : layers_) layer->setSize(newGeometry.size());
}

void EqCurvesView::setPanel(EqPanelState* panel) {
    if (panel_ == panel) return;
    if (panel_) disconnect(panel_, nullptr, this, nullptr);
    panel_ = panel;
    if (panel_) connect(panel_, &EqPanelState::changed, this, &EqCurvesView::follow);
    Q_EMIT panelChanged();
    follow();
}

void EqCurvesView::follow() {
    if (!panel_) return;
    const EqCurvesPainter next(panel_->scene());
    for (EqCurvesLayer* layer : layers_) layer->follow(next);
}

EqDynamicView::EqDynamicView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void EqDynamicView::setPanel(EqPanelState* panel) {
    if (panel_ == panel) return;
    if (panel_) {
        disconnect(panel_, nullptr, this, nullptr);
        // The meter is a sender of its own: dropping the panel's connections would leave this one
        // in place.
        disconnect(&panel_->meter(), nullptr, this, nullptr);
    }
    panel_ = panel;
    if (panel_) {
        connect(panel_, &EqPanelState::changed, this, &EqDynamicView::follow);
        // A reading needs no new painter, only a repaint: the painter holds a callback to the
        // meter and not a copy of the values.
        connect(&panel_->meter(), &EqPanelAnalyzer::changed, this, [this] { update(); });
    }
    Q_EMIT panelChanged();
    follow();
}

void EqDynamicView::follow() {
    if (!panel_) return;
    const QList<EqBand>& bands = panel_->bands();
    const bool wanted = panel_->points() && std::any_of(bands.begin(), bands.end(), &EqDynamicPainter::draws);
    if (wanted != wanted_) {
        wanted_ = wanted;
        Q_EMIT wantedChanged();
    }
    // The painter keeps the callback beyond this call, so it captures a QPointer: once the panel
    // is gone it gives no reading instead of following a dangling pointer.
    QPointer<EqPanelState> panel = panel_;
    EqDynamicPainter next(bands, panel_->scale(), [panel](int index) -> std::optional<double> {
        if (!panel || !panel->meterOn()) return std::nullopt;
        return panel->meter().reading(index);
    }, panel_->live());
    if (painter_ && !next.shouldRepaint(*painter_)) return;
    painter_ = std::move(next);
    update();
}

void EqDynamicView::paint(QPainter* painter) {
    if (!painter_ || !wanted_) return;
    clipToPlot(*painter, size());
    painter_->paint(*painter, size());
}

} // namespace app

/*
 * Turns the equalizer bands held by the panel into what QML views show, and turns pointer, wheel
 * and key input back into edits. The point, range handle and slider states read their band afresh
 * from the panel through `band()`, keep no copy of it, and write a changed one back with `set()`.
 * The panel's `changed` signal reaches the views through `followPanel()`, which can drop repeats.
 * Drags keep state between calls: a move does nothing until a press or drag start has set
 * `dragging_`. The column item at the end draws one slider from values pushed into its setters.
 */
#include "app/eq/ui/panel/eq_panel_bands.h"

#include "app/eq/ui/panel/eq_curves.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/eq_tokens.h"
#include "app/eq/ui/kit/eq_highlight_mode.h"

#include "ks_core/base/clock.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Rounds to one decimal, so 3.14 becomes 3.1; halves go away from zero, so up and down edits round
// alike.
double bandTenth(double value) { return std::round(value * 10) / 10; }
double bandHundredth(double value) { return std::round(value * 100) / 100; }

} // namespace

// The spoken index starts at 1, so index 0 reads "Band 1". Gain is left out for shapes that have
// none, and cut shapes give their slope where the others give Q.
QString pointLabel(int index, const EqBand& band) {
    QString text = QStringLiteral("Band %1, ").arg(index + 1) + labelOf(band.shape) + QStringLiteral(", ") +
                   fmtHz(band.freq) + QStringLiteral(" Hz");
    if (eqHasGain(band.shape)) text += QStringLiteral(", ") + fmtDb(band.gain) + QStringLiteral(" dB");
    text += QStringLiteral(", ");
    text += eqIsCut(band.shape) ? QString::number(band.slope) + QStringLiteral(" dB per octave")
                              : QStringLiteral("Q ") + QString::number(band.q, 'f', 2);
    if (!band.on) text += QStringLiteral(", off");
    return text;
}

// Indexes -------------------------------------------------------------------------------------

void EqBandIndexes::setCount(int count) {
    count = std::max(count, 0);
    if (count == count_) return;
    if (count > count_) {
        beginInsertRows({}, count_, count - 1);
        // The count has to change between the begin and end calls, because views may read the
        // model as soon as the end call signals them.
        count_ = count;
        endInsertRows();
    } else {
        beginRemoveRows({}, count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
    Q_EMIT countChanged();
}

// The role gives the row number, not band values, so edits to a band need no `dataChanged` from
// this model.
QVariant EqBandIndexes::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_ || role != Qt::UserRole) return {};
    return index.row();
}

QHash<int, QByteArray> EqBandIndexes::roleNames() const { return {{Qt::UserRole, "band"}}; }

// One band's view -----------------------------------------------------------------------------

void EqBandViewState::setPanel(EqPanelState* panel) {
    if (panel_ == panel) return;
    // Cuts all connections from the old panel to this object, so a replaced panel can no longer
    // drive this view.
    if (panel_) disconnect(panel_, nullptr, this, nullptr);
    panel_ = panel;
    if (panel_) connect(panel_, &EqPanelState::changed, this, &EqBandViewState::followPanel);
    // Forgetting the last sight lets the new panel's next change through, even if it happens to
    // look the same as the old one.
    seen_.reset();
    Q_EMIT panelChanged();
    Q_EMIT changed();
}

void EqBandViewState::setIndex(int index) {
    if (index_ == index) return;
    index_ = index;
    seen_.reset();
    Q_EMIT panelChanged();
    Q_EMIT changed();
}

// Snapshot of the panel values a view depends on, compared in `followPanel()`. A view that follows
// its sight and starts to read another panel value needs that value here too, or it will miss
// changes to it.
EqBandViewState::Sight EqBandViewState::sight() const {
    Sight now;
    now.exists = exists();
    now.band = band();
    if (panel_) {
        now.selected = panel_->selected();
        now.soloOn = panel_->soloOn();
        now.soloIndex = panel_->soloIndex();
        now.plot = panel_->plotSize();
        now.scale = panel_->scale();
    }
    return now;
}

void EqBandViewState::followPanel() {
    // The panel signals for changes to other bands as well. With `followsSight()` true, a signal
    // that leaves this band's snapshot equal stops here; otherwise each one is passed on. An empty
    // `seen_` lets the first one through.
    if (followsSight()) {
        Sight now = sight();
        if (seen_ && *seen_ == now) return;
        seen_ = std::move(now);
    }
    Q_EMIT changed();
}

bool EqBandViewState::exists() const { return panel_ && index_ >= 0 && index_ < panel_->bandCount(); }

// A missing panel or an index out of range gives a default band, so getters can run while a
// delegate outlives its row.
EqBand EqBandViewState::band() const { return exists() ? panel_->bands()[index_] : EqBand(); }

// Writes for a band that no longer exists are dropped, which is why some callers edit without
// checking first.
void EqBandViewState::set(const EqBand& band) const {
    if (exists()) panel_->setBand(index_, band);
}

// Point ---------------------------------------------------------------------------------------

double EqPointState::cx() const { return panel_ ? panel_->px(band().freq) : 0; }

double EqPointState::cy() const {
    if (!panel_) return 0;
    const EqBand b = band();
    // Shapes without gain sit on the 0 dB line, except a notch, which is drawn below it: at -6 dB
    // on a scale of 6, and at -12 dB on a scale of 12 or more.
    const double level = eqHasGain(b.shape) ? b.gain : b.shape == EqShape::notch ? -std::min(panel_->scale(), 12) : 0.0;
    // Keeps the point 4 pixels inside the plot. The inner `max` covers a plot less than 8 pixels
    // high, for instance before layout, since `std::clamp` needs its low bound not to exceed its
    // high one.
    return std::clamp(panel_->py(level), 4.0, std::max(4.0, panel_->plotHeight() - 4));
}

QColor EqPointState::colour() const { return eqBandColour(index_); }

bool EqPointState::isSelected() const { return panel_ && panel_->selected() == index_; }

QColor EqPointState::fill() const { return isSelected() && band().on ? colour() : EqColors::standard().panel; }

QColor EqPointState::border() const {
    if (!band().on) return EqColors::standard().mutedGrey;
    return isSelected() ? QColor(Qt::white) : colour();
}

QColor EqPointState::numberColour() const {
    if (!band().on) return EqColors::standard().mutedGrey;
    return isSelected() ? EqColors::standard().nearBlack : QColor(Qt::white);
}

bool EqPointState::glow() const { return isSelected() && band().on; }

QString EqPointState::placeTag() const { return tagOf(band().place); }

bool EqPointState::soloTag() const { return panel_ && panel_->soloOn() && panel_->soloIndex() == index_; }

// While one band is soloed, the other points fade to 0.45; without solo all are drawn in full.
double EqPointState::dim() const { return panel_ && panel_->soloOn() && panel_->soloIndex() != index_ ? 0.45 : 1.0; }

QString EqPointState::label() const { return pointLabel(index_, band()); }

void EqPointState::press(QPointF scenePosition) {
    if (!exists()) return;
    panel_->select(index_);
    dragging_ = true;
    // The height and Q at the press are the base for an Alt drag, so each move is worked out from
    // the start and rounding does not add up.
    startY_ = panel_->plotLocal(scenePosition).y();
    startQ_ = band().q;
    Q_EMIT dragChanged();
}

void EqPointState::move(QPointF scenePosition, int modifiers) {
    if (!dragging_ || !exists()) return;
    const QPointF at = panel_->plotLocal(scenePosition);
    EqBand b = band();
    if (Qt::KeyboardModifiers(modifiers) & Qt::AltModifier) {
        // Each 40 pixels upwards doubles Q: from 1.0, 40 up gives 2.0 and 40 down gives 0.5. The
        // result stays within 0.1 to 18.
        b.q = bandHundredth(std::clamp(startQ_ * std::pow(2.0, (startY_ - at.y()) / 40), 0.1, 18.0));
    } else {
        b.freq = snapFreq(panel_->freqAt(at.x()));
        // Shapes without gain follow the pointer sideways and ignore its height.
        if (eqHasGain(b.shape)) b.gain = bandTenth(std::clamp(panel_->dbAt(at.y()), -24.0, 24.0));
    }
    set(b);
}

void EqPointState::release() {
    if (!dragging_) return;
    dragging_ = false;
    Q_EMIT dragChanged();
}

// Cut shapes step through their slopes; the others scale Q by 1.1 or by its inverse, so a step
// each way from 1.0 goes to 1.1 and back to 1.0.
void EqPointState::narrow(bool narrower) {
    EqBand b = band();
    if (eqIsCut(b.shape)) b.slope = eqSlopeStep(b.slope, narrower ? 1 : -1);
    else b.q = bandHundredth(std::clamp(narrower ? b.q * 1.1 : b.q * 0.9090909090909091, 0.1, 18.0));
    set(b);
}

void EqPointState::wheel(int angleY) {
    // A wheel event with no vertical part is ignored. Otherwise the sign alone counts, so one
    // event is one step whatever its size.
    if (angleY == 0 || !exists()) return;
    narrow(angleY > 0);
    panel_->select(index_);
}

// Returns true when the key is used up, false to leave it to others. Up and Down are used up even
// on a shape without gain, where they change nothing.
bool EqPointState::key(int key, int modifiers, bool autoRepeat) {
    if (!exists()) return false;
    const auto held = Qt::KeyboardModifiers(modifiers);
    const bool fine = held & Qt::ShiftModifier;
    const bool chord = held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EqBand b = band();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (eqHasGain(b.shape)) {
            const double step = (fine ? 0.1 : 0.5) * (key == Qt::Key_Up ? 1 : -1);
            b.gain = std::clamp(bandTenth(b.gain + step), -24.0, 24.0);
            set(b);
        }
        return true;
    case Qt::Key_Right:
    case Qt::Key_Left: {
        // A step is a twelfth of an octave, or a forty-eighth with Shift: from 1000 Hz, Right goes
        // to 1059.5 Hz and Shift+Right to 1014.5 Hz. Equal ratios keep the steps even on a
        // logarithmic axis.
        const double octaves = (fine ? 1.0 / 48 : 1.0 / 12) * (key == Qt::Key_Right ? 1 : -1);
        b.freq = std::clamp(bandTenth(b.freq * std::pow(2.0, octaves)), 20.0, 20000.0);
        set(b);
        return true;
    }
    case Qt::Key_BracketRight:
        narrow(true);
        return true;
    case Qt::Key_BracketLeft:
        narrow(false);
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Repeats of a held key are swallowed, so one long press asks for one deletion. Solo below
        // does the same, as it would otherwise flip on and off.
        if (!autoRepeat) panel_->deleteBand(index_);
        return true;
    case Qt::Key_S:
        // With Ctrl, Alt or Meta held, S is left for shortcuts elsewhere; Shift+S still toggles
        // solo.
        if (chord) return false;
        if (!autoRepeat) panel_->toggleSolo(index_);
        return true;
    case Qt::Key_Menu:
        Q_EMIT shapeMenuWanted();
        return true;
    case Qt::Key_F10:
        if (!fine) return false;
        Q_EMIT shapeMenuWanted();
        return true;
    default:
        return false;
    }
}

void EqPointState::focusChanged(bool focused) {
    // Keyboard focus also selects the band, while losing focus leaves the selection as it is. The
    // ring further depends on the highlight mode at this moment.
    if (focused && exists()) panel_->select(index_);
    const bool ring = focused && EqHighlightMode::desktop();
    if (ring == ringShown_) return;
    ringShown_ = ring;
    Q_EMIT ringChanged();
}

// Range handle --------------------------------------------------------------------------------

bool EqRangeEndState::shown() const { return exists() && EqDynamicPainter::draws(band()); }

double EqRangeEndState::cx() const { return panel_ ? panel_->px(band().freq) : 0; }

double EqRangeEndState::cy() const {
    if (!panel_) return 0;
    const EqBand b = band();
    // The handle marks where the gain ends up at full range: gain 3 with range -6 puts it at -3
    // dB. `dragTo()` does the reverse and subtracts the gain from the level under the pointer.
    return std::clamp(panel_->py(b.gain + b.range), 4.0, std::max(4.0, panel_->plotHeight() - 4));
}

void EqRangeEndState::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    Q_EMIT lookChanged();
}

QString EqRangeEndState::label() const { return QStringLiteral("Band %1 range").arg(index_ + 1); }
QString EqRangeEndState::valueText() const { return fmtDb(band().range) + QStringLiteral(" dB"); }
// Uses the same 0.5 step and limit of 24 as `increase()`, so the text tells the value that step
// would reach; the three have to change together.
QString EqRangeEndState::increasedText() const { return fmtDb(std::min(band().range + 0.5, 24.0)) + QStringLiteral(" dB"); }
QString EqRangeEndState::decreasedText() const { return fmtDb(std::max(band().range - 0.5, -24.0)) + QStringLiteral(" dB"); }

void EqRangeEndState::startDrag() {
    if (!exists()) return;
    panel_->select(index_);
    dragging_ = true;
    Q_EMIT lookChanged();
}

void EqRangeEndState::dragTo(QPointF scenePosition) {
    if (!dragging_ || !exists()) return;
    setRange(panel_->dbAt(panel_->plotLocal(scenePosition).y()) - band().gain);
}

void EqRangeEndState::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    Q_EMIT lookChanged();
}

void EqRangeEndState::increase() { setRange(band().range + 0.5); }
void EqRangeEndState::decrease() { setRange(band().range - 0.5); }

void EqRangeEndState::setRange(double range) {
    EqBand b = band();
    const double next = bandTenth(std::clamp(range, -24.0, 24.0));
    // Pointer moves that round to the present tenth write nothing, which spares the panel needless
    // edits.
    if (next == b.range) return;
    b.range = next;
    set(b);
}

// Graphic slider ------------------------------------------------------------------------------

double EqGraphicSliderState::cx() const { return panel_ ? panel_->px(band().freq) : 0; }

// Columns narrow as bands grow in number: 44 below 15 bands, 38 from 15 and 24 from 31. Without a
// panel, 10 bands are assumed.
double EqGraphicSliderState::columnWidth() const {
    const int n = panel_ ? panel_->bandCount() : 10;
    return n >= 31 ? 24 : n >= 15 ? 38 : 44;
}

double EqGraphicSliderState::thumb() const { return panel_ && panel_->bandCount() >= 31 ? 14 : 18; }

// NaN stands for "no mark to draw", and `EqSliderColumnView` tests for it. It is given when there
// are no saved bands, the index lies outside them, or the saved gain is within 0.001 dB of the
// present one.
double EqGraphicSliderState::savedGain() const {
    if (!panel_ || !panel_->saved() || index_ < 0 || index_ >= panel_->saved()->size()) return std::nan("");
    const double saved = (*panel_->saved())[index_].gain;
    return std::abs(saved - gain()) > 0.001 ? saved : std::nan("");
}

bool EqGraphicSliderState::focused() const { return panel_ && panel_->focusedGraphic() == index_; }

QString EqGraphicSliderState::freqLabel() const { return isoLabel(band().freq); }

// From 31 bands on, labels would crowd, so just the even indexes keep theirs.
bool EqGraphicSliderState::labelShown() const { return !panel_ || panel_->bandCount() < 31 || index_ % 2 == 0; }

bool EqGraphicSliderState::lowerRow() const { return panel_ && panel_->bandCount() >= 31 && index_ % 2 == 1; }

QString EqGraphicSliderState::chipText() const {
    QString text = fmtDb(gain());
    // Narrow columns drop an idle decimal: a text of "3.0" becomes "3", while "3.5" stays.
    if (panel_ && panel_->bandCount() >= 31 && text.endsWith(QLatin1String(".0"))) text.chop(2);
    return text;
}

QString EqGraphicSliderState::chipTip() const {
    return freqLabel() + QStringLiteral(" Hz, ") + fmtDb(gain()) + QStringLiteral(" dB. Double-click to type a value");
}

QColor EqGraphicSliderState::chipColour() const {
    return modified() ? EqColors::standard().lightViolet : EqColors::standard().nearWhite;
}

QString EqGraphicSliderState::label() const { return freqLabel() + QStringLiteral(" Hz"); }

QString EqGraphicSliderState::valueText() const { return label() + QStringLiteral(", ") + fmtDb(gain()) + QStringLiteral(" dB"); }

QString EqGraphicSliderState::increasedText() const {
    const double s = panel_ ? panel_->scale() : 12;
    return label() + QStringLiteral(", ") + fmtDb(std::min(s, gain() + 0.5)) + QStringLiteral(" dB");
}

QString EqGraphicSliderState::decreasedText() const {
    const double s = panel_ ? panel_->scale() : 12;
    return label() + QStringLiteral(", ") + fmtDb(std::max(-s, gain() - 0.5)) + QStringLiteral(" dB");
}

void EqGraphicSliderState::setGain(double db) {
    if (!exists()) return;
    const double s = panel_->scale();
    EqBand b = band();
    // Limited by the panel's present scale, unlike a point's gain, which may reach 24 dB either
    // way: on a scale of 12, a request for 15 stores 12.
    b.gain = std::clamp(bandTenth(db), -s, s);
    set(b);
}

// Snaps the level under the pointer to 0.5 dB, or 0.1 dB when fine: 3.3 becomes 3.5 or stays 3.3.
// It uses the panel unchecked, so callers must test `exists()` first.
void EqGraphicSliderState::at(QPointF scenePosition, bool fine) {
    const double step = fine ? 0.1 : 0.5;
    setGain(std::round(panel_->dbAt(panel_->plotLocal(scenePosition).y()) / step) * step);
}

void EqGraphicSliderState::press(QPointF scenePosition, int modifiers) {
    if (!exists()) return;
    const qint64 now = panel_->clock().monotonicMs();
    // A second press soon enough after the first sets the gain to 0. Clearing the stored time
    // makes a third press count as a new first one, and ending the drag keeps small moves before
    // release from pulling the gain off 0.
    if (lastPressMs_ && now - *lastPressMs_ < doublePressMs) {
        lastPressMs_.reset();
        dragging_ = false;
        setGain(0);
        return;
    }
    lastPressMs_ = now;
    dragging_ = true;
    at(scenePosition, Qt::KeyboardModifiers(modifiers) & Qt::ShiftModifier);
}

void EqGraphicSliderState::move(QPointF scenePosition, int modifiers) {
    if (dragging_ && exists()) at(scenePosition, Qt::KeyboardModifiers(modifiers) & Qt::ShiftModifier);
}

void EqGraphicSliderState::release() { dragging_ = false; }

// Repeats are accepted here, so holding an arrow or page key keeps moving the gain until
// `setGain()` stops it at the scale.
bool EqGraphicSliderState::key(int key, int modifiers, bool autoRepeat) {
    (void)autoRepeat;
    if (!exists()) return false;
    const double step = Qt::KeyboardModifiers(modifiers) & Qt::ShiftModifier ? 0.1 : 0.5;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Right: setGain(gain() + step); return true;
    case Qt::Key_Down:
    case Qt::Key_Left: setGain(gain() - step); return true;
    case Qt::Key_PageUp: setGain(gain() + 3); return true;
    case Qt::Key_PageDown: setGain(gain() - 3); return true;
    case Qt::Key_0:
    case Qt::Key_Delete:
    case Qt::Key_Backspace: setGain(0); return true;
    default: return false;
    }
}

void EqGraphicSliderState::focusChanged(bool focused) {
    if (panel_) panel_->focusGraphic(index_, focused);
}

// Column --------------------------------------------------------------------------------------

EqSliderColumnView::EqSliderColumnView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The drawing is laid out from the item's own size, so a resize needs a repaint.
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
}

// Setters compare first, store next and call this last, so whoever handles `lookChanged` reads the
// new value.
void EqSliderColumnView::changedTo(bool differs) {
    if (!differs) return;
    Q_EMIT lookChanged();
    update();
}

void EqSliderColumnView::setGain(double gain) {
    const bool differs = gain != gain_;
    gain_ = gain;
    changedTo(differs);
}

void EqSliderColumnView::setScale(int scale) {
    const bool differs = scale != scale_;
    scale_ = scale;
    changedTo(differs);
}

void EqSliderColumnView::setThumb(double thumb) {
    const bool differs = thumb != thumb_;
    thumb_ = thumb;
    changedTo(differs);
}

void EqSliderColumnView::setSavedGain(double gain) {
    // NaN never equals itself, so without the first test each repeated "no mark" would count as a
    // change and repaint.
    const bool differs = !(std::isnan(gain) && std::isnan(savedGain_)) && gain != savedGain_;
    savedGain_ = gain;
    changedTo(differs);
}

void EqSliderColumnView::setOn(bool on) {
    const bool differs = on != on_;
    on_ = on;
    changedTo(differs);
}

void EqSliderColumnView::setFocused(bool focused) {
    const bool differs = focused != focused_;
    focused_ = focused;
    changedTo(differs);
}

void EqSliderColumnView::paint(QPainter* painter) {
    const EqColors& c = EqColors::standard();
    const double r = eqRange(scale_);
    const double h = height();
    const double centre = width() / 2;
    const auto y = [&](double db) { return eqY(db, r, h); };
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(c.border);
    // Heights grow downwards, so the positive end of the scale gives the top edge of the track.
    painter->drawRoundedRect(QRectF(QPointF(centre - 1, y(scale_)), QPointF(centre + 1, y(-scale_))), 2, 2);
    QColor fill = on_ ? c.violet : c.mutedGrey;
    if (on_) fill.setAlphaF(0.7f);
    painter->setBrush(fill);
    // The bar runs between 0 dB and the gain; `min` and `max` keep its top above its bottom for
    // cuts as well as boosts.
    painter->drawRoundedRect(QRectF(QPointF(centre - 2, std::min(y(0), y(gain_))), QPointF(centre + 2, std::max(y(0), y(gain_)))), 2, 2);
    if (!std::isnan(savedGain_)) {
        painter->setBrush(c.presetGrey);
        painter->drawRect(QRectF(centre - 7, y(savedGain_) - 1, 14, 2));
    }
    const QPointF thumbAt(centre, y(gain_));
    // The discs are painted largest first, each covering the middle of the one before. With a
    // thumb of 18 the radii are 14, 12 and 9, which leaves a violet ring 2 wide and a gap of 3 in
    // the plot colour around the thumb. Another order would hide the thumb.
    if (focused_) {
        painter->setBrush(c.violet);
        painter->drawEllipse(thumbAt, thumb_ / 2 + 5, thumb_ / 2 + 5);
    }
    painter->setBrush(c.plot);
    painter->drawEllipse(thumbAt, thumb_ / 2 + 3, thumb_ / 2 + 3);
    // A saved mark also tints the thumb, so a band that differs from its saved gain stands out; a
    // band that is off stays grey either way.
    painter->setBrush(on_ ? (!std::isnan(savedGain_) ? c.lightViolet : c.nearWhite) : c.mutedGrey);
    painter->drawEllipse(thumbAt, thumb_ / 2, thumb_ / 2);
}

} // namespace app

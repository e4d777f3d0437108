/*
 * Presents one band of the panel's equalizer to its inspector as texts, choices, menus and meter
 * levels, and writes edits back. Most edits go through put, which copies the band from the
 * equalizer's list, changes one field and hands the whole band to set; solo and removal go
 * straight to the panel. followMeter keeps the object connected to the panel's current analyzer,
 * so levelsChanged reports both new readings and a change of analyzer. Without a panel, an
 * equalizer or a band at the index, put changes nothing.
 */
#include "app/eq/ui/inspector/eq_inspector_state.h"

#include "app/eq/eq_controller.h"
#include "app/eq/ui/eq_band_meter.h"
#include "app/eq/ui/eq_panel.h"
#include "app/eq/ui/eq_tokens.h"
#include "app/eq/ui/inspector/eq_inspector_menus.h"
#include "app/eq/ui/inspector/eq_inspector_values.h"
#include "app/ui/fx/menus/fx_menu_script.h"

#include <QJSEngine>
#include <QVariantMap>

#include <algorithm>

namespace app {
namespace {

QVariantMap inspectorOption(const QVariant& value, const QString& label, const QString& spoken) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}, {QStringLiteral("semantics"), spoken}};
}

} // namespace

EqInspectorState::EqInspectorState(QObject* parent) : EqBandViewState(parent) {
    connect(this, &EqBandViewState::panelChanged, this, &EqInspectorState::followMeter);
    // The panel makes its analyzers anew when it is given its stores.
    connect(this, &EqBandViewState::changed, this, &EqInspectorState::followMeter);
    // Direct connections run in the order they were made, so followMeter has already taken a new
    // analyzer when listeners read the levels again. The signal is needed on each change because
    // levels() also depends on the band and on the panel's state.
    connect(this, &EqBandViewState::changed, this, &EqInspectorState::levelsChanged);
}

void EqInspectorState::followMeter() {
    EqPanelAnalyzer* meter = panel_ ? &panel_->meter() : nullptr;
    // Leaving early for the same analyzer keeps a second connection from being made, which would
    // raise levelsChanged twice for each reading.
    if (meter == meter_) return;
    // The old connection goes first, or a former analyzer that still exists would go on raising
    // the signal.
    disconnect(meterChanged_);
    meter_ = meter;
    if (meter_) meterChanged_ = connect(meter_, &EqPanelAnalyzer::changed, this, &EqInspectorState::levelsChanged);
    // Sent also when there is no analyzer any more, so that a view drops the levels it last
    // showed.
    Q_EMIT levelsChanged();
}

// The index counts from 0 and the name from 1: index 0 is "Band 1".
QString EqInspectorState::name() const { return QStringLiteral("Band ") + QString::number(index_ + 1); }

// An empty text has two meanings: nothing prevents the band from being dynamic, or there is no
// equalizer to ask.
QString EqInspectorState::reason() const {
    if (!panel_ || !panel_->eq()) return {};
    return panel_->eq()->capabilities().whyNotDynamic(band()).value_or(QString());
}

// Checks the panel and the equalizer itself, because reason() is empty without them too and would
// otherwise let the band count as active.
bool EqInspectorState::dynActive() const { return band().dyn && panel_ && panel_->eq() && reason().isEmpty(); }

// A negative index never counts as soloed, even when the panel's solo index equals it.
bool EqInspectorState::soloed() const { return panel_ && panel_->soloIndex() == index_ && index_ >= 0; }

QColor EqInspectorState::colour() const { return eqBandColour(index_); }

QString EqInspectorState::freqText() const { return eqFreqText(band().freq); }
QString EqInspectorState::freqUnit() const { return eqFreqUnit(band().freq); }
QString EqInspectorState::freqEdit() const { return eqFreqEditText(band().freq); }

QString EqInspectorState::gainCaption() const { return isTilt() ? QStringLiteral("Tilt") : QStringLiteral("Gain"); }
// A band without a gain shows a dash, and gainUnit is then empty, so no "dB" stands beside the
// dash.
QString EqInspectorState::gainText() const { return hasGain() ? fmtDb(band().gain) : QStringLiteral("—"); }
QString EqInspectorState::gainUnit() const { return hasGain() ? QStringLiteral("dB") : QString(); }
QString EqInspectorState::gainLabel() const { return name() + (isTilt() ? QStringLiteral(" tilt") : QStringLiteral(" gain")); }

QString EqInspectorState::qText() const { return eqQText(band().q); }
QString EqInspectorState::rangeText() const { return fmtDb(band().range); }
QString EqInspectorState::attackText() const { return eqTimeText(band().attack); }
QString EqInspectorState::releaseText() const { return eqTimeText(band().release); }

QString EqInspectorState::onTip() const {
    return band().on ? QStringLiteral("Turn this band off") : QStringLiteral("Turn this band on");
}

QString EqInspectorState::soloLabel() const { return soloed() ? QStringLiteral("Stop solo") : QStringLiteral("Solo"); }

QString EqInspectorState::slopeKeyLabel() const {
    return name() + QStringLiteral(" slope, ") + slopeText() + QStringLiteral(" dB per octave");
}

QString EqInspectorState::slopeTip() const {
    return isCut() ? QStringLiteral("Slope, dB per octave") : QStringLiteral("Only cuts have a slope");
}

// The values are the enum's numbers, the form in which setPlace takes the choice back.
QVariantList EqInspectorState::places() const {
    return {inspectorOption(int(EqPlace::both), QStringLiteral("Both"), QStringLiteral("Both channels")),
            inspectorOption(int(EqPlace::left), QStringLiteral("L"), QStringLiteral("Left only")),
            inspectorOption(int(EqPlace::right), QStringLiteral("R"), QStringLiteral("Right only")),
            inspectorOption(int(EqPlace::mid), QStringLiteral("Mid"), QStringLiteral("Mid")),
            inspectorOption(int(EqPlace::side), QStringLiteral("Side"), QStringLiteral("Side"))};
}

QVariantList EqInspectorState::modes() const {
    return {inspectorOption(false, QStringLiteral("Static"), QStringLiteral("Static: always applied")),
            inspectorOption(true, QStringLiteral("Dynamic"), QStringLiteral("Dynamic: follows the level"))};
}

std::optional<std::pair<double, double>> EqInspectorState::levels() const {
    // dynActive comes first because it establishes that the panel exists; the calls after it use
    // the pointer unchecked.
    if (!dynActive() || !panel_->live() || !panel_->meterOn()) return std::nullopt;
    // The cast gives null both for no analyzer and for one that is not a band meter, so either
    // case ends as no levels.
    const auto* meter = qobject_cast<const EqBandMeter*>(meter_.data());
    if (!meter) return std::nullopt;
    const auto reading = meter->levels(index_);
    if (!reading) return std::nullopt;
    return std::pair(reading->leftDb, reading->rightDb);
}

// An invalid QVariant reaches QML as undefined, which keeps "no reading" apart from a level of 0
// dB.
QVariant EqInspectorState::meterLeft() const {
    const auto both = levels();
    return both ? QVariant(both->first) : QVariant();
}

QVariant EqInspectorState::meterRight() const {
    const auto both = levels();
    return both ? QVariant(both->second) : QVariant();
}

std::optional<EqBand> EqInspectorState::now() const {
    if (!panel_ || !panel_->eq() || index_ < 0) return std::nullopt;
    const QList<EqBand> bands = panel_->eq()->editedBands();
    // The index can be past the end once bands have been removed, so it is compared with the list
    // as it stands now.
    if (index_ >= bands.size()) return std::nullopt;
    return bands[index_];
}

// Starts from the listed band at the moment of the edit, so the fields the change does not touch
// keep their current values. The change works on a copy, and nothing is stored until set receives
// it.
template <typename Change> void EqInspectorState::put(Change change) {
    std::optional<EqBand> band = now();
    if (!band) return;
    change(*band);
    set(*band);
}

void EqInspectorState::setFreq(double value) { put([value](EqBand& b) { b.freq = eqStoredFreq(value); }); }
void EqInspectorState::setGain(double value) { put([value](EqBand& b) { b.gain = eqStoredGain(value); }); }
// Takes any number from a knob and passes it through eqNearestSlope, whereas setSlope refuses a
// slope that is not in the list.
void EqInspectorState::setSlopeKnob(double value) { put([value](EqBand& b) { b.slope = eqNearestSlope(value); }); }
void EqInspectorState::setQ(double value) { put([value](EqBand& b) { b.q = eqStoredQ(value); }); }
// Uses the gain's conversion, so range and gain are stored under the same limits.
void EqInspectorState::setRange(double value) { put([value](EqBand& b) { b.range = eqStoredGain(value); }); }
void EqInspectorState::setAttack(double value) { put([value](EqBand& b) { b.attack = eqStoredAttack(value); }); }
void EqInspectorState::setRelease(double value) { put([value](EqBand& b) { b.release = eqStoredRelease(value); }); }

void EqInspectorState::setThreshold(double value) {
    // Held within -60 to 0 dB: -72 is stored as -60 and +3 as 0.
    put([value](EqBand& b) { b.threshold = std::clamp(value, -60.0, 0.0); });
}

void EqInspectorState::toggleOn() { put([](EqBand& b) { b.on = !b.on; }); }

void EqInspectorState::setPlace(int place) {
    // QML passes a plain int, so it is checked before the cast. The upper bound holds only while
    // side has the highest value in EqPlace; a place added after it would be refused.
    if (place < 0 || place > int(EqPlace::side)) return;
    put([place](EqBand& b) { b.place = EqPlace(place); });
}

void EqInspectorState::setMode(bool dynamic) { put([dynamic](EqBand& b) { b.dyn = dynamic; }); }

void EqInspectorState::setShape(int shape) {
    // As in setPlace, the bound relies on notch having the highest value in EqShape.
    if (shape < 0 || shape > int(EqShape::notch)) return;
    put([shape](EqBand& b) { b.shape = EqShape(shape); });
}

void EqInspectorState::setSlope(int slope) {
    // Only an exact member of eqSlopes is accepted; another value leaves the band as it is.
    if (std::find(std::begin(eqSlopes), std::end(eqSlopes), qint64(slope)) == std::end(eqSlopes)) return;
    put([slope](EqBand& b) { b.slope = slope; });
}

void EqInspectorState::toggleSolo() {
    // exists() must come first, as the panel is used without a check of its own.
    if (exists()) panel_->toggleSolo(index_);
}

void EqInspectorState::remove() {
    if (exists()) panel_->deleteBand(index_);
}

QList<FxMenuEntry> EqInspectorState::shapeEntries() {
    // The menu's callback can outlive this object. The QPointer turns null when the object is
    // destroyed, and a late choice then does nothing; capturing this would leave a dangling
    // pointer.
    const QPointer<EqInspectorState> self(this);
    return eqShapeEntries(band(), [self](EqShape shape) {
        if (self) self->setShape(int(shape));
    });
}

QList<FxMenuEntry> EqInspectorState::slopeEntries() {
    const QPointer<EqInspectorState> self(this);
    return eqSlopeEntries(band(), [self](qint64 slope) {
        if (self) self->setSlope(int(slope));
    });
}

QJSValue EqInspectorState::shapeMenu() {
    // An object that belongs to no QML engine gets null here, and the menu is then an undefined
    // script value.
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, shapeEntries()) : QJSValue();
}

QJSValue EqInspectorState::slopeMenu() {
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, slopeEntries()) : QJSValue();
}

} // namespace app

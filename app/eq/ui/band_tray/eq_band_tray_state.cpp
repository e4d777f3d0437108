#include "app/eq/ui/band_tray/eq_band_tray_state.h"

#include "app/eq/eq_controller.h"
#include "app/eq/ui/panel/eq_band_meter.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/eq_tokens.h"
#include "app/eq/ui/band_tray/eq_band_tray_menus.h"
#include "app/eq/ui/band_tray/eq_band_tray_values.h"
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

EqBandTrayState::EqBandTrayState(QObject* parent) : EqBandViewState(parent) {
    connect(this, &EqBandViewState::panelChanged, this, &EqBandTrayState::followMeter);
    // The panel makes its analyzers anew when it is given its stores.
    connect(this, &EqBandViewState::changed, this, &EqBandTrayState::followMeter);
    connect(this, &EqBandViewState::changed, this, &EqBandTrayState::levelsChanged);
}

void EqBandTrayState::followMeter() {
    EqPanelAnalyzer* meter = panel_ ? &panel_->meter() : nullptr;
    if (meter == meter_) return;
    disconnect(meterChanged_);
    meter_ = meter;
    if (meter_) meterChanged_ = connect(meter_, &EqPanelAnalyzer::changed, this, &EqBandTrayState::levelsChanged);
    Q_EMIT levelsChanged();
}

QString EqBandTrayState::name() const { return QStringLiteral("Band ") + QString::number(index_ + 1); }

QString EqBandTrayState::reason() const {
    if (!panel_ || !panel_->eq()) return {};
    return panel_->eq()->capabilities().whyNotDynamic(band()).value_or(QString());
}

bool EqBandTrayState::dynActive() const { return band().dyn && panel_ && panel_->eq() && reason().isEmpty(); }

bool EqBandTrayState::soloed() const { return panel_ && panel_->soloIndex() == index_ && index_ >= 0; }

QColor EqBandTrayState::colour() const { return eqBandColour(index_); }

QString EqBandTrayState::freqText() const { return eqFreqText(band().freq); }
QString EqBandTrayState::freqUnit() const { return eqFreqUnit(band().freq); }
QString EqBandTrayState::freqEdit() const { return eqFreqEditText(band().freq); }

QString EqBandTrayState::gainCaption() const { return isTilt() ? QStringLiteral("Tilt") : QStringLiteral("Gain"); }
QString EqBandTrayState::gainText() const { return hasGain() ? fmtDb(band().gain) : QStringLiteral("—"); }
QString EqBandTrayState::gainUnit() const { return hasGain() ? QStringLiteral("dB") : QString(); }
QString EqBandTrayState::gainLabel() const { return name() + (isTilt() ? QStringLiteral(" tilt") : QStringLiteral(" gain")); }

QString EqBandTrayState::qText() const { return eqQText(band().q); }
QString EqBandTrayState::rangeText() const { return fmtDb(band().range); }
QString EqBandTrayState::attackText() const { return eqTimeText(band().attack); }
QString EqBandTrayState::releaseText() const { return eqTimeText(band().release); }

QString EqBandTrayState::onTip() const {
    return band().on ? QStringLiteral("Turn this band off") : QStringLiteral("Turn this band on");
}

QString EqBandTrayState::soloLabel() const { return soloed() ? QStringLiteral("Stop solo") : QStringLiteral("Solo"); }

QString EqBandTrayState::slopeKeyLabel() const {
    return name() + QStringLiteral(" slope, ") + slopeText() + QStringLiteral(" dB per octave");
}

QString EqBandTrayState::slopeTip() const {
    return isCut() ? QStringLiteral("Slope, dB per octave") : QStringLiteral("Only cuts have a slope");
}

QVariantList EqBandTrayState::places() const {
    return {inspectorOption(int(EqPlace::both), QStringLiteral("Both"), QStringLiteral("Both channels")),
            inspectorOption(int(EqPlace::left), QStringLiteral("L"), QStringLiteral("Left only")),
            inspectorOption(int(EqPlace::right), QStringLiteral("R"), QStringLiteral("Right only")),
            inspectorOption(int(EqPlace::mid), QStringLiteral("Mid"), QStringLiteral("Mid")),
            inspectorOption(int(EqPlace::side), QStringLiteral("Side"), QStringLiteral("Side"))};
}

QVariantList EqBandTrayState::modes() const {
    return {inspectorOption(false, QStringLiteral("Static"), QStringLiteral("Static: always applied")),
            inspectorOption(true, QStringLiteral("Dynamic"), QStringLiteral("Dynamic: follows the level"))};
}

std::optional<std::pair<double, double>> EqBandTrayState::levels() const {
    if (!dynActive() || !panel_->live() || !panel_->meterOn()) return std::nullopt;
    const auto* meter = qobject_cast<const EqBandMeter*>(meter_.data());
    if (!meter) return std::nullopt;
    const auto reading = meter->levels(index_);
    if (!reading) return std::nullopt;
    return std::pair(reading->leftDb, reading->rightDb);
}

QVariant EqBandTrayState::meterLeft() const {
    const auto both = levels();
    return both ? QVariant(both->first) : QVariant();
}

QVariant EqBandTrayState::meterRight() const {
    const auto both = levels();
    return both ? QVariant(both->second) : QVariant();
}

std::optional<EqBand> EqBandTrayState::now() const {
    if (!panel_ || !panel_->eq() || index_ < 0) return std::nullopt;
    const QList<EqBand> bands = panel_->eq()->editedBands();
    if (index_ >= bands.size()) return std::nullopt;
    return bands[index_];
}

template <typename Change> void EqBandTrayState::put(Change change) {
    std::optional<EqBand> band = now();
    if (!band) return;
    change(*band);
    set(*band);
}

void EqBandTrayState::setFreq(double value) { put([value](EqBand& b) { b.freq = eqStoredFreq(value); }); }
void EqBandTrayState::setGain(double value) { put([value](EqBand& b) { b.gain = eqStoredGain(value); }); }
void EqBandTrayState::setSlopeKnob(double value) { put([value](EqBand& b) { b.slope = eqNearestSlope(value); }); }
void EqBandTrayState::setQ(double value) { put([value](EqBand& b) { b.q = eqStoredQ(value); }); }
void EqBandTrayState::setRange(double value) { put([value](EqBand& b) { b.range = eqStoredGain(value); }); }
void EqBandTrayState::setAttack(double value) { put([value](EqBand& b) { b.attack = eqStoredAttack(value); }); }
void EqBandTrayState::setRelease(double value) { put([value](EqBand& b) { b.release = eqStoredRelease(value); }); }

void EqBandTrayState::setThreshold(double value) {
    put([value](EqBand& b) { b.threshold = std::clamp(value, -60.0, 0.0); });
}

void EqBandTrayState::toggleOn() { put([](EqBand& b) { b.on = !b.on; }); }

void EqBandTrayState::setPlace(int place) {
    if (place < 0 || place > int(EqPlace::side)) return;
    put([place](EqBand& b) { b.place = EqPlace(place); });
}

void EqBandTrayState::setMode(bool dynamic) { put([dynamic](EqBand& b) { b.dyn = dynamic; }); }

void EqBandTrayState::setShape(int shape) {
    if (shape < 0 || shape > int(EqShape::notch)) return;
    put([shape](EqBand& b) { b.shape = EqShape(shape); });
}

void EqBandTrayState::setSlope(int slope) {
    if (std::find(std::begin(eqSlopes), std::end(eqSlopes), qint64(slope)) == std::end(eqSlopes)) return;
    put([slope](EqBand& b) { b.slope = slope; });
}

void EqBandTrayState::toggleSolo() {
    if (exists()) panel_->toggleSolo(index_);
}

void EqBandTrayState::remove() {
    if (exists()) panel_->deleteBand(index_);
}

QList<FxMenuEntry> EqBandTrayState::shapeEntries() {
    const QPointer<EqBandTrayState> self(this);
    return eqShapeEntries(band(), [self](EqShape shape) {
        if (self) self->setShape(int(shape));
    });
}

QList<FxMenuEntry> EqBandTrayState::slopeEntries() {
    const QPointer<EqBandTrayState> self(this);
    return eqSlopeEntries(band(), [self](qint64 slope) {
        if (self) self->setSlope(int(slope));
    });
}

QJSValue EqBandTrayState::shapeMenu() {
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, shapeEntries()) : QJSValue();
}

QJSValue EqBandTrayState::slopeMenu() {
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, slopeEntries()) : QJSValue();
}

} // namespace app

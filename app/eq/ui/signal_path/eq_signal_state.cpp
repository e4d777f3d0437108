/*
 * Gathers the state behind the format tag and the signal-path card. setStores looks up the sources
 * once and relays their changed() signals as its own; setTrack supplies the format facts. The
 * getters compute their answers from those sources on each call, so one changed() makes all bound
 * properties read again. Playing on a cast speaker overrides much of the rest: the equalizer then
 * counts as not heard, the exclusive chip is hidden and both toggles do nothing.
 */
#include "app/eq/ui/signal_path/eq_signal_state.h"

#include "app/cast/cast_controller.h"
#include "app/eq/eq_controller.h"
#include "app/eq/ui/eq_tokens.h"
#include "app/playback/player_service.h"
#include "app/start/store_tree.h"
#include "app/state/app_settings.h"
#include "app/state/format_tier.h"
#include "app/theme/codec_family.h"
#include "app/theme/fx_colors.h"
#include "app/ui/fx/controls/format_badge_rules.h"
#include "aulo_mevik/exclusive_output.h"
#include "ks_core/cast/cast_target.h"

#include <cmath>

namespace app {
namespace {

// Gives no value for a missing, non-numeric or infinite entry; the finite check must come before
// the rounding, which has no defined result for such numbers. Fractions go to the nearest whole,
// so 319.6 becomes 320.
std::optional<qint64> wholeOf(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok || !std::isfinite(number)) return std::nullopt;
    return qint64(std::llround(number));
}

// 48000 gives "48", 44100 gives "44.1".
QString kiloText(qint64 rate) {
    if (rate % 1000 == 0) return QString::number(rate / 1000);
    return QString::number(double(rate) / 1000.0, 'f', 1);
}

} // namespace

EqSourceFormat EqSourceFormat::of(const QVariantMap& track) {
    EqSourceFormat format;
    const QVariant codec = track.value(QStringLiteral("codec"));
    if (codec.isValid() && !codec.isNull() && !codec.toString().isEmpty()) format.codec = codec.toString();
    format.sampleRate = wholeOf(track.value(QStringLiteral("sampleRate")));
    format.bitDepth = wholeOf(track.value(QStringLiteral("bitDepth")));
    format.bitrate = wholeOf(track.value(QStringLiteral("bitrate")));
    return format;
}

// Zero or negative numbers count as unknown and yield no row. A lossy track loses its bit depth
// row even if the track carries a value.
QList<EqSourceFact> sourceFacts(const EqSourceFormat& format) {
    QList<EqSourceFact> facts;
    if (format.sampleRate && *format.sampleRate >= 1)
        facts.append({QStringLiteral("Sample rate"), kiloText(*format.sampleRate) + QStringLiteral(" kHz")});
    if (formatTierOf(format.bitDepth, format.codec, format.sampleRate) != FormatTier::lossy && format.bitDepth &&
        *format.bitDepth > 0)
        facts.append({QStringLiteral("Bit depth"), QString::number(*format.bitDepth) + QStringLiteral("-bit")});
    if (format.bitrate && *format.bitrate > 0)
        facts.append({QStringLiteral("Bitrate"), QString::number(*format.bitrate) + QStringLiteral(" kbps")});
    return facts;
}

EqSignalState::EqSignalState(QObject* parent) : QObject(parent) {}

QObject* EqSignalState::stores() const { return stores_; }

// Only the first store tree is taken. An object of another type leaves stores_ null, so a later
// call can still succeed.
void EqSignalState::setStores(QObject* stores) {
    if (stores_ || !stores) return;
    stores_ = qobject_cast<StoreTree*>(stores);
    if (!stores_) return;
    eq_ = stores_->reachAs<EqController>("EqController");
    player_ = stores_->reachAs<PlayerService>("PlayerService");
    exclusive_ = stores_->reachAs<aulo::ExclusiveOutput>("ExclusiveOutput");
    cast_ = stores_->reachAs<CastController>("CastController");
    settings_ = stores_->reachAs<AppSettings>("AppSettings");
    // All pointers are filled before the signals go out, so a binding that reads again sees the
    // complete set.
    for (QObject* source : {static_cast<QObject*>(eq_.data()), static_cast<QObject*>(player_.data()),
                            static_cast<QObject*>(exclusive_.data()), static_cast<QObject*>(cast_.data()),
                            static_cast<QObject*>(settings_.data())})
        follow(source);
    Q_EMIT storesChanged();
    Q_EMIT changed();
}

// The text-based connect lets one function serve sources of unrelated classes. The signal is
// looked up by name at run time, so renaming a source's changed() would still compile but end the
// updates.
void EqSignalState::follow(QObject* source) {
    if (source) connect(source, SIGNAL(changed()), this, SIGNAL(changed()));
}

void EqSignalState::setTrack(const QVariantMap& track) {
    if (track == track_) return;
    track_ = track;
    // The parsed format is stored before the signal, so readers never see a new track with the old
    // format.
    format_ = EqSourceFormat::of(track);
    Q_EMIT changed();
}

void EqSignalState::setOfferedWidth(double width) {
    if (width == offeredWidth_) return;
    offeredWidth_ = width;
    Q_EMIT changed();
}

bool EqSignalState::chipShown() const { return exclusiveOn() && !onSpeaker() && offeredWidth_ >= 96; }

bool EqSignalState::hiRes() const {
    return formatTierOf(format_.bitDepth, format_.codec, format_.sampleRate) == FormatTier::hiRes;
}

// On a cast speaker the label says the equalizer is off even if its switch is on, in line with
// eqActive. "Bypassed" needs the equalizer switched on as well as the bypass held.
QString EqSignalState::tagLabel() const {
    QString label = QStringLiteral("Signal path: ") + formatLabelFor(format_.bitDepth, format_.codec, format_.sampleRate) +
                    QStringLiteral(", equalizer ");
    if (eqOn() && !onSpeaker()) label += bypassed() ? QStringLiteral("bypassed") : QStringLiteral("on");
    else label += QStringLiteral("off");
    if (chipShown()) label += QStringLiteral(", exclusive mode on");
    return label;
}

QString EqSignalState::codecName() const { return format_.codec ? format_.codec->toUpper() : QString(); }

// A codec alone makes the source known, and so does a single usable fact; a bitrate of 0 without a
// codec does not.
bool EqSignalState::unknownSource() const { return !format_.codec && sourceFacts(format_).isEmpty(); }

QVariantList EqSignalState::facts() const {
    QVariantList list;
    for (const EqSourceFact& fact : sourceFacts(format_))
        list.append(QVariantMap{{QStringLiteral("label"), fact.label}, {QStringLiteral("value"), fact.value}});
    return list;
}

bool EqSignalState::eqOn() const { return eq_ && eq_->on(); }

bool EqSignalState::bypassed() const { return eq_ && eq_->bypassHeld(); }

bool EqSignalState::eqActive() const { return eqOn() && !bypassed() && !onSpeaker(); }

QString EqSignalState::eqTitle() const {
    return eqOn() && bypassed() ? QStringLiteral("Equalizer \u00b7 bypassed") : QStringLiteral("Equalizer");
}

bool EqSignalState::onSpeaker() const { return cast_ && cast_->playingOn(); }

QObject* EqSignalState::castController() const { return cast_; }

// The onSpeaker check also guards the pointers that are followed here.
QString EqSignalState::speakerName() const { return onSpeaker() ? cast_->playingOn()->name() : QString(); }

QString EqSignalState::presetName() const { return eq_ ? eq_->profileFor(eq_->inUse().id).preset() : QString(); }

// Takes the profile of the output in use, as the preset, the automatic preamp and the correction
// do, so these values change together when the output does. Reads 0 without a controller.
double EqSignalState::preampDb() const {
    if (!eq_) return 0;
    return eq_->preampFor(eq_->profileFor(eq_->inUse().id), eq_->inUse().id);
}

bool EqSignalState::preampAuto() const { return eq_ && eq_->profileFor(eq_->inUse().id).preampAuto(); }

QString EqSignalState::correctionModel() const {
    if (!eq_) return {};
    const std::optional<EqCorrection>& correction = eq_->profileFor(eq_->inUse().id).correction();
    // A correction that is kept but switched off reads as none.
    return correction && correction->on ? correction->model : QString();
}

bool EqSignalState::hasExclusive() const { return !exclusive_.isNull(); }

// Tells what the setting asks for, not what the device does; bitPerfectShown goes by the output's
// own report.
bool EqSignalState::exclusiveOn() const { return exclusive_ && settings_ && settings_->exclusiveOutput(); }

QString EqSignalState::outputName() const {
    if (onSpeaker()) return speakerName();
    return eq_ ? eq_->inUse().name : QString();
}

QString EqSignalState::outputGlyph() const {
    return eqOutputGlyph(eq_ ? eq_->inUse().kind : EqOutputKind::speakers);
}

bool EqSignalState::playing() const { return player_ && player_->playing(); }

double EqSignalState::volume() const { return player_ ? player_->volume() : 1.0; }

// Only a volume of exactly 0 is muted. Without a player the volume reads 1.0, so the result is
// false.
bool EqSignalState::muted() const { return volume() == 0; }

bool EqSignalState::bitPerfectShown() const {
    if (!exclusive_) return false;
    const std::optional<aulo::OutputReport> report = exclusive_->now();
    return report && report->playing;
}

QStringList EqSignalState::reasons() const { return exclusive_ ? exclusive_->whyNotBitPerfect(volume()) : QStringList(); }

// With format colours switched off, every codec gets the colour of the family "other". Missing
// settings count as switched on.
QColor EqSignalState::codecColour() const {
    const bool colours = !settings_ || settings_->formatColours();
    return FxColors::standard().cap(colours ? codecFamilyOf(format_.codec) : CodecFamily::other).fill;
}

QColor EqSignalState::railColour() const { return eqActive() ? EqColors::standard().lime : codecColour(); }

void EqSignalState::toggleEq() {
    if (eq_ && !onSpeaker()) eq_->toggle();
}

void EqSignalState::toggleExclusive() {
    if (exclusive_ && !onSpeaker()) exclusive_->toggle();
}

} // namespace app

/*
 * Turns an equalizer state into an ordered list of FFmpeg filters and into the text that libmpv is
 * given for them. buildEqChain has addBand sort the filters of the bands into a main and a
 * mid/side list, then sets both between the preamp and the limiter. An option is either live or
 * fixed: just the fixed ones go into the structure text, and commandsFrom compares those texts to
 * decide whether commands can carry a change to the running graph. So whatever should change
 * without a new graph has to be a live option, and switching something off must leave its filter
 * in place.
 */
#include "app/eq/eq_chain.h"

#include "app/eq/eq_filter_support.h"
#include "ks_core/base/error.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

const QString rateList = QStringLiteral("44100|48000|88200|96000|176400|192000|352800|384000");

// The smallest limiter gain, -36 dB: with it the limiter stays out of action for any ordinary signal.
constexpr double leastLimiterGain = 0.015625;

// Nothing is escaped here, so a value with a colon, comma, bracket or quote of its own would break
// the filter text. An empty list gives an empty text.
QString joined(const EqOptions& options) {
    QStringList entries;
    for (const auto& [key, value] : options) entries << key + QLatin1Char('=') + value;
    return entries.join(QLatin1Char(':'));
}

const QString* valueOf(const EqOptions& options, const QString& key) {
    for (const auto& [name, value] : options)
        if (name == key) return &value;
    return nullptr;
}

EqFilter filterOf(QString filter, QString label, EqOptions live, EqOptions fixed) {
    return EqFilter{std::move(filter), std::move(label), std::move(live), std::move(fixed)};
}

EqFilter rateFilter() {
    return filterOf(QStringLiteral("aformat"), QStringLiteral("rates"), {}, {{QStringLiteral("sample_rates"), rateList}});
}

// The gain is live, so a gliding preamp or level is sent as commands. It is linear and needs the
// six decimals: the least limiter gain, 0.015625, uses all of them.
EqFilter volumeFilter(QString label, double gain) {
    return filterOf(QStringLiteral("volume"), std::move(label), {{QStringLiteral("volume"), eqNumber(gain, 6)}},
                    {{QStringLiteral("precision"), QStringLiteral("double")}});
}

struct Lists {
    std::vector<EqFilter> main;
    std::vector<EqFilter> midSide;
};

const char* targetTypeOf(const EqBand& band) {
    return band.shape == EqShape::bell ? "bell" : band.shape == EqShape::lowShelf ? "lowshelf" : "highshelf";
}

// A threshold in dBFS as the filter takes it: linear, and at most 100 (+40 dBFS).
QString linearThreshold(double db) { return eqNumber(std::min(std::pow(10.0, db / 20), 100.0), 6); }

// The dynamic filter of FFmpeg 6 and later: it moves the band's gain by as much as the signal
// at the band's frequency stands above the threshold, up to the band's range.
EqFilter aboveModeFilter(const EqBand& band, const QString& label, bool idle, const QString& f, const QString& w) {
    // The detector has to hear the region that the gain acts on: around the frequency for a bell,
    // below it for a low shelf, above it for a high shelf.
    const char* detect = band.shape == EqShape::bell ? "bandpass" : band.shape == EqShape::lowShelf ? "lowpass" : "highpass";
    // Idle works through the threshold alone: at 100, or +40 dBFS, ordinary signals stay below it
    // and the filter does nothing. The range is written as half its size, its sign going into the
    // mode: -6 becomes 3 with cutabove. The floor of 1 applies under 2 dB, where the band is idle
    // anyway.
    return filterOf(
        QStringLiteral("adynamicequalizer"), label + QLatin1Char('d'),
        {{QStringLiteral("threshold"), idle ? QStringLiteral("100") : eqNumber(std::pow(10.0, band.threshold / 20), 6)},
         {QStringLiteral("dfrequency"), f},
         {QStringLiteral("tfrequency"), f},
         {QStringLiteral("dqfactor"), w},
         {QStringLiteral("tqfactor"), w},
         {QStringLiteral("range"), eqNumber(std::max(std::abs(band.range) / 2, 1.0), 2)},
         {QStringLiteral("attack"), eqNumber(band.attack, 2)},
         {QStringLiteral("release"), eqNumber(band.release, 2)},
         {QStringLiteral("mode"), band.range >= 0 ? QStringLiteral("boostabove") : QStringLiteral("cutabove")}},
        {{QStringLiteral("ratio"), QStringLiteral("0.5")},
         {QStringLiteral("auto"), QStringLiteral("disabled")},
         {QStringLiteral("tftype"), QLatin1String(targetTypeOf(band))},
         {QStringLiteral("dftype"), QLatin1String(detect)}});
}

// The same effect from FFmpeg 5.1's filter, whose range does nothing: with a ratio of 2 a stage
// moves the gain by 1 dB for each dB the signal stands above its threshold, with 4/3 by half a dB,
// and without bound. So the range comes from a second stage before it: for a boost, a stage that
// halves the excess above threshold + range, so that the boost stops growing there; for a cut,
// one that doubles the excess above threshold + 2 × range, so that the cut, growing by half a dB
// per dB, stops at the range. Below the threshold neither stage acts. Every value is live, so a
// change of the range's sign is a few commands, as in the newer form.
std::vector<EqFilter> cutBoostStages(const EqBand& band, const QString& label, bool idle, const QString& f,
                                     const QString& w) {
    const bool boost = band.range >= 0;
    const double range = std::abs(band.range);
    const QString twice = QStringLiteral("2");
    const QString fourThirds = QStringLiteral("1.333333");
    // Both branches below return the same two labels with the same fixed options, r before d, so
    // the structure stays equal when the range changes its sign. Swapping the order would let the
    // bounding stage act too late.
    const auto stage = [&](const QString& suffix, double thresholdDb, bool boosts, const QString& ratio) {
        return filterOf(QStringLiteral("adynamicequalizer"), label + suffix,
                        {{QStringLiteral("threshold"), idle ? QStringLiteral("100") : linearThreshold(thresholdDb)},
                         {QStringLiteral("dfrequency"), f},
                         {QStringLiteral("tfrequency"), f},
                         {QStringLiteral("dqfactor"), w},
                         {QStringLiteral("tqfactor"), w},
                         {QStringLiteral("attack"), eqNumber(std::max(band.attack, 1.0), 2)},
                         {QStringLiteral("release"), eqNumber(band.release, 2)},
                         {QStringLiteral("mode"), boosts ? QStringLiteral("boost") : QStringLiteral("cut")},
                         {QStringLiteral("ratio"), ratio}},
                        {{QStringLiteral("tftype"), QLatin1String(targetTypeOf(band))}});
    };
    // With threshold -30 and range 6, a signal at -20 stands 4 dB above the first stage's -24 and
    // is lowered by 2 to -22. The second stage finds it 8 dB above -30 and lifts it to -14, so the
    // net boost is the 6 dB of the range.
    if (boost)
        return {stage(QStringLiteral("r"), band.threshold + range, false, fourThirds),
                stage(QStringLiteral("d"), band.threshold, true, twice)};
    // With threshold -30 and range -6, a signal at -14 stands 4 dB above the first stage's -18 and
    // is lifted to -10. The second stage takes half of the 20 dB above -30, giving -20, so the net
    // cut is 6 dB.
    return {stage(QStringLiteral("r"), band.threshold + 2 * range, true, twice),
            stage(QStringLiteral("d"), band.threshold, false, fourThirds)};
}

void addBand(Lists& lists, const EqBand& band, const QString& label, const EqChainRequest& request,
             const std::optional<EqDynamicForm>& dynamicForm) {
    // A band that is off or bypassed is still built, with its mix at 0, so switching it takes a
    // command per filter and no new graph.
    const QString mix = !request.bypass && band.on ? QStringLiteral("1") : QStringLiteral("0");
    std::optional<QString> channel;
    if (band.place == EqPlace::left || band.place == EqPlace::mid) channel = QStringLiteral("FL");
    if (band.place == EqPlace::right || band.place == EqPlace::side) channel = QStringLiteral("FR");
    // After "lr>ms" the mid signal is the left channel and the side signal the right one.
    std::vector<EqFilter>& into =
        band.place == EqPlace::mid || band.place == EqPlace::side ? lists.midSide : lists.main;
    EqOptions base{{QStringLiteral("t"), QStringLiteral("q")}, {QStringLiteral("r"), QStringLiteral("f64")}};
    // Without this option the filter works on all channels. It is fixed, so moving a band from
    // left to right changes the structure and needs a new graph.
    if (channel) base.emplace_back(QStringLiteral("c"), *channel);

    const QString f = eqNumber(band.freq, 2);
    const QString w = eqNumber(band.q);
    const QString g = eqNumber(band.gain, 2);
    // A null gain leaves the g option out, as for the band-pass and the notch, which have no gain.
    const auto shaped = [&](const char* filter, QString gain = {}) {
        EqOptions live{{QStringLiteral("f"), f}, {QStringLiteral("w"), w}};
        if (!gain.isNull()) live.emplace_back(QStringLiteral("g"), gain);
        live.emplace_back(QStringLiteral("m"), mix);
        into.push_back(filterOf(QLatin1String(filter), label, std::move(live), base));
    };
    switch (band.shape) {
    case EqShape::bell: shaped("equalizer", g); break;
    case EqShape::lowShelf: shaped("lowshelf", g); break;
    case EqShape::highShelf: shaped("highshelf", g); break;
    case EqShape::tilt:
        // Two shelves at one frequency share the gain with opposite signs: a tilt of 6 dB lowers
        // the lows by 3 and raises the highs by 3. The band's own Q is not used.
        into.push_back(filterOf(QStringLiteral("lowshelf"), label + QLatin1Char('l'),
                                {{QStringLiteral("f"), f},
                                 {QStringLiteral("w"), QStringLiteral("0.5")},
                                 {QStringLiteral("g"), eqNumber(-band.gain / 2, 2)},
                                 {QStringLiteral("m"), mix}},
                                base));
        into.push_back(filterOf(QStringLiteral("highshelf"), label + QLatin1Char('h'),
                                {{QStringLiteral("f"), f},
                                 {QStringLiteral("w"), QStringLiteral("0.5")},
                                 {QStringLiteral("g"), eqNumber(band.gain / 2, 2)},
                                 {QStringLiteral("m"), mix}},
                                base));
        break;
    case EqShape::lowCut:
    case EqShape::highCut: {
        const std::vector<double> qs = eqCutSectionQs(band.slope);
        // The throw ends the build of the whole chain, even when this band is off, since the
        // filters of a band are made whatever its mix.
        if (qs.empty())
            throw ks::Error(QStringLiteral("A cut of %1 dB per octave cannot be built.").arg(band.slope));
        const QLatin1String filter(band.shape == EqShape::lowCut ? "highpass" : "lowpass");
        for (size_t k = 0; k < qs.size(); ++k) {
            // Each section has two poles and gives 12 dB per octave, so a slope of 48 makes s0 to
            // s3. The Q is fixed here because it follows from the slope, and a new slope changes
            // the number of filters anyway.
            EqOptions fixed = base;
            fixed.emplace_back(QStringLiteral("p"), QStringLiteral("2"));
            fixed.emplace_back(QStringLiteral("w"), eqNumber(qs[k]));
            into.push_back(filterOf(filter, label + QStringLiteral("s%1").arg(k),
                                    {{QStringLiteral("f"), f}, {QStringLiteral("m"), mix}}, std::move(fixed)));
        }
        break;
    }
    case EqShape::bandPass: shaped("bandpass"); break;
    case EqShape::notch: shaped("bandreject"); break;
    }

    const bool canBeDynamic =
        band.shape == EqShape::bell || band.shape == EqShape::lowShelf || band.shape == EqShape::highShelf;
    // The dynamic filter is added after the band's static one and doesn't replace it. Setting or
    // clearing dyn therefore changes the structure.
    if (!dynamicForm || !band.dyn || !canBeDynamic || band.place != EqPlace::both) return;
    // An idle band keeps its dynamic filter in the graph with the threshold out of reach, so
    // bypass, the band's switch and a range passing through 0 remain live changes. A range of 1.9
    // dB is idle, one of 2 acts.
    const bool idle = request.bypass || !band.on || std::abs(band.range) < 2;
    if (*dynamicForm == EqDynamicForm::aboveModes) {
        into.push_back(aboveModeFilter(band, label, idle, f, w));
    } else {
        for (EqFilter& stage : cutBoostStages(band, label, idle, f, w)) into.push_back(std::move(stage));
    }
}

} // namespace

QString EqFilter::lavfiText() const {
    QString options = joined(fixed);
    const QString liveText = joined(live);
    if (!options.isEmpty() && !liveText.isEmpty()) options += QLatin1Char(':');
    return name() + QLatin1Char('=') + options + liveText;
}

EqChain::EqChain(std::vector<EqFilter> filters) : filters_(std::move(filters)) {
    QStringList structure;
    QStringList entries;
    for (const EqFilter& filter : filters_) {
        // Live values are left out on purpose: two chains that differ just in a gain must have
        // equal structure texts, or commandsFrom would ask for a new graph. The label is part of
        // the name and so counts.
        structure << filter.name() + QLatin1Char('(') + joined(filter.fixed) + QLatin1Char(')');
        entries << QLatin1Char('@') + filter.label + QStringLiteral(":lavfi=[") + filter.lavfiText() +
                       QStringLiteral("]:o=[threads=1]");
    }
    structure_ = structure.join(QLatin1Char(','));
    af_ = entries.join(QLatin1Char(','));
}

const EqChain& EqChain::empty() {
    static const EqChain chain;
    return chain;
}

const EqChain& EqChain::failed() {
    // The filter passes the sound through unchanged. Chains from buildEqChain begin with aformat,
    // so their structure can't equal this one and commandsFrom gives no commands.
    static const EqChain chain({filterOf(QStringLiteral("anull"), QStringLiteral("failed"), {}, {})});
    return chain;
}

std::optional<QList<EqCommand>> EqChain::commandsFrom(const EqChain& previous) const {
    if (structure_ != previous.structure_) return std::nullopt;
    QList<EqCommand> commands;
    // Equal structures mean the same filters in the same order, so one index serves both lists.
    for (size_t i = 0; i < filters_.size(); ++i) {
        const EqFilter& filter = filters_[i];
        for (const auto& [key, value] : filter.live) {
            const QString* before = valueOf(previous.filters_[i].live, key);
            if (!before || *before != value) commands.append(EqCommand{key, value, filter.name()});
        }
    }
    return commands;
}

QList<EqCommand> EqChain::allValues() const {
    QList<EqCommand> commands;
    for (const EqFilter& filter : filters_)
        for (const auto& [key, value] : filter.live) commands.append(EqCommand{key, value, filter.name()});
    return commands;
}

QString eqMpvLabel(const QString& filterName) { return filterName.section(QLatin1Char('@'), 1); }

QString eqNumber(double value, int digits) {
    QString text = QString::number(value, 'f', digits);
    // Zeros may be cut just behind a point: 1.50 becomes 1.5, but 100 written with 0 digits has to
    // stay 100.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

EqBand eqSoloBand(const EqBand& band) {
    EqBand solo;
    solo.shape = EqShape::bandPass;
    solo.freq = band.freq;
    const bool keepsQ = band.shape == EqShape::bell || band.shape == EqShape::bandPass || band.shape == EqShape::notch;
    // Shelves, tilts and cuts have a Q that says little about the width to listen to, so they get
    // a fixed one.
    solo.q = keepsQ ? band.q : 0.7;
    return solo;
}

std::vector<double> eqCutSectionQs(qint64 slope) {
    // There is one section for each 12 dB, the least resonant first. The Qs of a slope multiply to
    // about 0.7071, as 0.5412 × 1.3066 does, which puts the whole cut at -3 dB at its frequency.
    switch (slope) {
    case 12: return {0.7071};
    case 24: return {0.5412, 1.3066};
    case 48: return {0.5098, 0.6013, 0.9, 2.5629};
    case 96: return {0.5024, 0.5225, 0.5669, 0.6455, 0.7882, 1.0606, 1.7224, 5.1011};
    default: return {};
    }
}

double eqLimiterCeiling() { return std::pow(10.0, -0.025); }

EqChain buildEqChain(const EqChainRequest& request) {
    // Solo leaves out everything else: the other bands, corrections, preamp, limiter and bypass.
    // An index outside the bands is ignored and the full chain is built. Entering or leaving solo
    // changes the structure; moving the band heard alone doesn't.
    if (request.solo && *request.solo >= 0 && *request.solo < request.bands.size()) {
        const EqBand solo = eqSoloBand(request.bands[*request.solo]);
        return EqChain({rateFilter(),
                        filterOf(QStringLiteral("bandpass"), QStringLiteral("solo"),
                                 {{QStringLiteral("f"), eqNumber(solo.freq, 2)}, {QStringLiteral("w"), eqNumber(solo.q)}},
                                 {{QStringLiteral("t"), QStringLiteral("q")}, {QStringLiteral("r"), QStringLiteral("f64")}})});
    }
    // A dynamic band whose filter this build cannot run stays a static band.
    const std::optional<EqDynamicForm> dynamicForm =
        request.dynamics ? EqFilterSupport::dynamicForm() : std::optional<EqDynamicForm>();
    Lists lists;
    for (qsizetype i = 0; i < request.corrections.size(); ++i)
        addBand(lists, request.corrections[i], QStringLiteral("c%1").arg(i), request, dynamicForm);
    for (qsizetype i = 0; i < request.bands.size(); ++i)
        addBand(lists, request.bands[i], QStringLiteral("b%1").arg(i), request, dynamicForm);

    const double preampDb = request.bypass ? 0 : request.preampDb;
    // The limiter has to see the level that will be heard, so the later playback gain is applied
    // before it and divided out after it. At a gain of 0.5 a peak of 1.5 arrives as 0.75, passes
    // untouched and leaves as 1.5. The lower clamp also keeps that division away from zero.
    const double limiterGain = request.limiterGain ? std::clamp(*request.limiterGain, leastLimiterGain, 1.0) : leastLimiterGain;

    std::vector<EqFilter> filters;
    // The seven are the rates, the preamp, the two mid/side conversions and the three filters of
    // the limiter.
    filters.reserve(lists.main.size() + lists.midSide.size() + 7);
    filters.push_back(rateFilter());
    filters.push_back(volumeFilter(QStringLiteral("pre"), std::pow(10.0, preampDb / 20)));
    for (EqFilter& filter : lists.main) filters.push_back(std::move(filter));
    // The conversions exist just while a mid or side band does, so adding the first such band
    // changes the structure. These bands run after the main ones, whatever their place in the
    // list.
    if (!lists.midSide.empty()) {
        filters.push_back(filterOf(QStringLiteral("stereotools"), QStringLiteral("msin"), {},
                                   {{QStringLiteral("mode"), QStringLiteral("lr>ms")}}));
        for (EqFilter& filter : lists.midSide) filters.push_back(std::move(filter));
        filters.push_back(filterOf(QStringLiteral("stereotools"), QStringLiteral("msout"), {},
                                   {{QStringLiteral("mode"), QStringLiteral("ms>lr")}}));
    }
    filters.push_back(volumeFilter(QStringLiteral("limin"), limiterGain));
    // With level at 0 alimiter doesn't raise its output back to full scale, which would undo the
    // ceiling. With latency at 1 it makes up for its look-ahead delay.
    filters.push_back(filterOf(QStringLiteral("alimiter"), QStringLiteral("lim"), {},
                               {{QStringLiteral("limit"), eqNumber(eqLimiterCeiling(), 6)},
                                {QStringLiteral("attack"), QStringLiteral("5")},
                                {QStringLiteral("release"), QStringLiteral("80")},
                                {QStringLiteral("level"), QStringLiteral("0")},
                                {QStringLiteral("asc"), QStringLiteral("0")},
                                {QStringLiteral("latency"), QStringLiteral("1")}}));
    filters.push_back(volumeFilter(QStringLiteral("limout"), 1 / limiterGain));
    return EqChain(std::move(filters));
}

} // namespace app

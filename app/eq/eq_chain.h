#pragma once

#include "app/eq/eq_band.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace app {

// One equalizer state as the filter chain is built from it.
struct EqChainRequest {
    QList<EqBand> bands;
    QList<EqBand> corrections; // empty when there is no correction or it is off
    double preampDb = 0;
    std::optional<double> limiterGain; // linear gain that playback applies after the chain
    std::optional<int> solo;           // index into bands of the band listened to alone
    bool bypass = false;
    bool dynamics = false; // whether dynamic bands may become dynamic filters
};

// Filter options in the order they are written.
using EqOptions = std::vector<std::pair<QString, QString>>;

// One FFmpeg filter instance.
struct EqFilter {
    QString filter; // the FFmpeg filter's name
    QString label;  // unique within a chain
    EqOptions live;  // may change while the graph runs
    EqOptions fixed; // define the graph

    QString name() const { return filter + QLatin1Char('@') + label; }
    // name=fixed…:live…
    QString lavfiText() const;

    bool operator==(const EqFilter&) const = default;
};

// A filter command: set the option `key` of the filter named `target` to `value`.
struct EqCommand {
    QString key;
    QString value;
    QString target;

    bool operator==(const EqCommand&) const = default;
};

// The built filter chain.
class EqChain {
public:
    EqChain() = default;
    explicit EqChain(std::vector<EqFilter> filters);

    // The chain without filters (the equalizer is off).
    static const EqChain& empty();
    // What stands for a chain that could not be applied: it differs in structure from every
    // chain that is built, so the next one is applied as a new graph.
    static const EqChain& failed();

    const std::vector<EqFilter>& filters() const { return filters_; }
    // Equal for two chains with the same filters in the same order and the same fixed options.
    const QString& structure() const { return structure_; }

    // The value of libmpv's "af": one labelled lavfi entry per filter, in order, each under the
    // filter's label, so that a filter command reaches that one filter and no other; empty
    // without filters.
    const QString& af() const { return af_; }

    // The commands that turn `previous` into this chain; none when the structures differ, an
    // empty list when nothing changed.
    std::optional<QList<EqCommand>> commandsFrom(const EqChain& previous) const;
    // Every live value, to restore a graph that libmpv rebuilt from an older filter string.
    QList<EqCommand> allValues() const;

    bool operator==(const EqChain& other) const { return filters_ == other.filters_; }

private:
    std::vector<EqFilter> filters_;
    QString structure_;
    QString af_;
};

// The mpv label under which the filter of this name runs in the "af" text (the part after "@").
QString eqMpvLabel(const QString& filterName);

// The number as the filters are given it: fixed-point with `digits` decimals, trailing zeros
// and a trailing point removed (so -0.001 with 2 decimals keeps its sign: -0).
QString eqNumber(double value, int digits = 4);

// The Qs of the second-order sections of a Butterworth cut of this slope (12, 24, 48 or 96 dB
// per octave), in order; empty for any other slope.
std::vector<double> eqCutSectionQs(qint64 slope);

// The band-pass band heard while a band is listened to alone.
EqBand eqSoloBand(const EqBand& band);

// The limiter's ceiling, -0.5 dB, linear.
double eqLimiterCeiling();

// Never touches libmpv. Throws ks::Error for a cut of a slope that does not exist.
EqChain buildEqChain(const EqChainRequest& request);

} // namespace app

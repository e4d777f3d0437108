#include "app/eq/eq_chain.h"
#include "app/eq/eq_filter_support.h"
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

using app::EqBand;
using app::EqChain;
using app::EqChainRequest;
using app::EqCommand;
using app::EqPlace;
using app::EqShape;

namespace {

EqBand bell(double freq, double gain, double q = 1.41) {
    EqBand band;
    band.freq = freq;
    band.gain = gain;
    band.q = q;
    return band;
}

EqBand shaped(EqShape shape, double freq, double gain = 0, qint64 slope = 24) {
    EqBand band;
    band.shape = shape;
    band.freq = freq;
    band.gain = gain;
    band.slope = slope;
    return band;
}

QStringList namesOf(const EqChain& chain) {
    QStringList names;
    for (const auto& filter : chain.filters()) names << filter.name();
    return names;
}

const app::EqFilter& filterNamed(const EqChain& chain, const QString& name) {
    for (const auto& filter : chain.filters())
        if (filter.name() == name) return filter;
    throw std::runtime_error("no filter " + name.toStdString());
}

QString liveOf(const app::EqFilter& filter, const char* key) {
    for (const auto& [name, value] : filter.live)
        if (name == QLatin1String(key)) return value;
    return QStringLiteral("(none)");
}

TEST(EqChainTest, NumbersAreWrittenFixedWithoutTrailingZeros) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{1000.0, 2, "1000"},
                                           {0.70, 4, "0.7"},
                                           {3.25, 2, "3.25"},
                                           {0.004, 2, "0"},
                                           {-0.004, 2, "-0"},
                                           {0.70710678, 4, "0.7071"},
                                           {100, 4, "100"},
                                           {0.944060876, 6, "0.944061"},
                                           {-12.5, 2, "-12.5"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::eqNumber(c.value, c.digits), QLatin1String(c.text));
    }
}

TEST(EqChainTest, ARequestWithoutBandsStillHasTheLevelAndLimiterFilters) {
    const EqChain chain = app::buildEqChain(EqChainRequest{});
    EXPECT_EQ(namesOf(chain), (QStringList{"aformat@rates", "volume@pre", "volume@limin", "alimiter@lim", "volume@limout"}));
    EXPECT_EQ(chain.af(),
              "@rates:lavfi=[aformat@rates=sample_rates=44100|48000|88200|96000|176400|192000|352800|384000]:o=[threads=1],"
              "@pre:lavfi=[volume@pre=precision=double:volume=1]:o=[threads=1],"
              "@limin:lavfi=[volume@limin=precision=double:volume=0.015625]:o=[threads=1],"
              "@lim:lavfi=[alimiter@lim=limit=0.944061:attack=5:release=80:level=0:asc=0:latency=1]:o=[threads=1],"
              "@limout:lavfi=[volume@limout=precision=double:volume=64]:o=[threads=1]");
    EXPECT_TRUE(EqChain::empty().af().isEmpty());
    EXPECT_TRUE(EqChain::empty().filters().empty());
    EXPECT_EQ(chain.structure(),
              "aformat@rates(sample_rates=44100|48000|88200|96000|176400|192000|352800|384000),volume@pre(precision=double),"
              "volume@limin(precision=double),alimiter@lim(limit=0.944061:attack=5:release=80:level=0:asc=0:latency=1),"
              "volume@limout(precision=double)");
}

TEST(EqChainTest, ShapesBecomeTheirFilters) {
    EqChainRequest request;
    request.corrections = {shaped(EqShape::highCut, 15000, 0, 12)};
    request.bands = {bell(1000, 6), shaped(EqShape::lowShelf, 100, 3), shaped(EqShape::highShelf, 8000, -2),
                     shaped(EqShape::tilt, 1000, 4), shaped(EqShape::lowCut, 30, 0, 48), shaped(EqShape::bandPass, 500),
                     shaped(EqShape::notch, 60)};
    request.preampDb = -6;
    request.limiterGain = 0.5;
    const EqChain chain = app::buildEqChain(request);
    EXPECT_EQ(namesOf(chain), (QStringList{"aformat@rates", "volume@pre", "lowpass@c0s0", "equalizer@b0", "lowshelf@b1",
                                          "highshelf@b2", "lowshelf@b3l", "highshelf@b3h", "highpass@b4s0", "highpass@b4s1",
                                          "highpass@b4s2", "highpass@b4s3", "bandpass@b5", "bandreject@b6", "volume@limin",
                                          "alimiter@lim", "volume@limout"}));
    EXPECT_EQ(filterNamed(chain, "equalizer@b0").lavfiText(), "equalizer@b0=t=q:r=f64:f=1000:w=1.41:g=6:m=1");
    EXPECT_EQ(filterNamed(chain, "lowpass@c0s0").lavfiText(), "lowpass@c0s0=t=q:r=f64:p=2:w=0.7071:f=15000:m=1");
    EXPECT_EQ(filterNamed(chain, "lowshelf@b3l").lavfiText(), "lowshelf@b3l=t=q:r=f64:f=1000:w=0.5:g=-2:m=1");
    EXPECT_EQ(filterNamed(chain, "highshelf@b3h").lavfiText(), "highshelf@b3h=t=q:r=f64:f=1000:w=0.5:g=2:m=1");
    EXPECT_EQ(filterNamed(chain, "highpass@b4s3").lavfiText(), "highpass@b4s3=t=q:r=f64:p=2:w=2.5629:f=30:m=1");
    EXPECT_EQ(filterNamed(chain, "bandpass@b5").lavfiText(), "bandpass@b5=t=q:r=f64:f=500:w=1:m=1");
    EXPECT_EQ(filterNamed(chain, "bandreject@b6").lavfiText(), "bandreject@b6=t=q:r=f64:f=60:w=1:m=1");
    EXPECT_EQ(liveOf(filterNamed(chain, "volume@pre"), "volume"), "0.501187");
    EXPECT_EQ(liveOf(filterNamed(chain, "volume@limin"), "volume"), "0.5");
    EXPECT_EQ(liveOf(filterNamed(chain, "volume@limout"), "volume"), "2");
    EXPECT_EQ(app::eqCutSectionQs(96).size(), 8u);
    EXPECT_TRUE(app::eqCutSectionQs(30).empty());
}

TEST(EqChainTest, MidAndSideBandsWorkBetweenTheStereoConversions) {
    EqChainRequest request;
    request.bands = {bell(100, 3), bell(1000, 2), bell(5000, 1)};
    request.bands[0].place = EqPlace::mid;
    request.bands[1].place = EqPlace::left;
    request.bands[2].place = EqPlace::side;
    const EqChain chain = app::buildEqChain(request);
    EXPECT_EQ(namesOf(chain), (QStringList{"aformat@rates", "volume@pre", "equalizer@b1", "stereotools@msin", "equalizer@b0",
                                          "equalizer@b2", "stereotools@msout", "volume@limin", "alimiter@lim",
                                          "volume@limout"}));
    EXPECT_EQ(filterNamed(chain, "equalizer@b0").lavfiText(), "equalizer@b0=t=q:r=f64:c=FL:f=100:w=1.41:g=3:m=1");
    EXPECT_EQ(filterNamed(chain, "equalizer@b1").lavfiText(), "equalizer@b1=t=q:r=f64:c=FL:f=1000:w=1.41:g=2:m=1");
    EXPECT_EQ(filterNamed(chain, "equalizer@b2").lavfiText(), "equalizer@b2=t=q:r=f64:c=FR:f=5000:w=1.41:g=1:m=1");
    EXPECT_EQ(filterNamed(chain, "stereotools@msin").lavfiText(), "stereotools@msin=mode=lr>ms");
    request.bands[0].place = EqPlace::right;
    request.bands[2].place = EqPlace::both;
    EXPECT_FALSE(namesOf(app::buildEqChain(request)).join(',').contains("stereotools"));
}

TEST(EqChainTest, SoloAndBypass) {
    EqChainRequest request;
    request.bands = {bell(1000, 6, 2), shaped(EqShape::lowShelf, 80, 4)};
    request.bypass = true;
    request.solo = 1;
    EXPECT_EQ(app::buildEqChain(request).af(),
              "@rates:lavfi=[aformat@rates=sample_rates=44100|48000|88200|96000|176400|192000|352800|384000]:o=[threads=1],"
              "@solo:lavfi=[bandpass@solo=t=q:r=f64:f=80:w=0.7]:o=[threads=1]");
    request.solo = 0;
    EXPECT_EQ(filterNamed(app::buildEqChain(request), "bandpass@solo").lavfiText(), "bandpass@solo=t=q:r=f64:f=1000:w=2");
    for (int outside : {-1, 2}) {
        SCOPED_TRACE(outside);
        request.solo = outside;
        request.preampDb = 5;
        const EqChain chain = app::buildEqChain(request);
        EXPECT_EQ(chain.filters().size(), 7u);
        EXPECT_EQ(liveOf(filterNamed(chain, "volume@pre"), "volume"), "1");
        EXPECT_EQ(liveOf(filterNamed(chain, "equalizer@b0"), "m"), "0");
        EXPECT_EQ(liveOf(filterNamed(chain, "lowshelf@b1"), "m"), "0");
    }
    // Bypass and a switched-off band are live changes of the mix.
    request.solo.reset();
    const EqChain bypassed = app::buildEqChain(request);
    request.bypass = false;
    request.bands[0].on = false;
    const auto commands = app::buildEqChain(request).commandsFrom(bypassed);
    ASSERT_TRUE(commands);
    EXPECT_EQ(*commands, (QList<EqCommand>{{"volume", "1.778279", "volume@pre"}, {"m", "1", "lowshelf@b1"}}));
}

TEST(EqChainTest, OneGainChangeIsOneCommandAndTheSameRequestTheSameText) {
    EqChainRequest request;
    request.bands = {bell(100, 1), bell(1000, 2), shaped(EqShape::lowCut, 40)};
    request.corrections = {bell(3000, -3)};
    const EqChain before = app::buildEqChain(request);
    EXPECT_EQ(app::buildEqChain(request).af(), before.af());
    EXPECT_EQ(app::buildEqChain(request).commandsFrom(before), QList<EqCommand>{});
    request.bands[1].gain = -4.5;
    const EqChain after = app::buildEqChain(request);
    EXPECT_EQ(after.structure(), before.structure());
    EXPECT_EQ(after.commandsFrom(before), (QList<EqCommand>{{"g", "-4.5", "equalizer@b1"}}));
    EXPECT_EQ(app::eqMpvLabel("equalizer@b1"), "b1");

    struct Change {
        const char* name;
        std::function<void(EqChainRequest&)> change;
        bool structural;
        int commands = 0;
    };
    const std::vector<Change> changes{
        {"frequency of a cut", [](EqChainRequest& r) { r.bands[2].freq = 60; }, false, 2}, // both sections
        {"Q of a bell", [](EqChainRequest& r) { r.bands[0].q = 3; }, false, 1},
        {"preamp", [](EqChainRequest& r) { r.preampDb = -3; }, false, 1},
        {"limiter gain", [](EqChainRequest& r) { r.limiterGain = 0.8; }, false, 2}, // into and out of the limiter
        {"slope of a cut", [](EqChainRequest& r) { r.bands[2].slope = 48; }, true},
        {"shape", [](EqChainRequest& r) { r.bands[0].shape = EqShape::lowShelf; }, true},
        {"place", [](EqChainRequest& r) { r.bands[0].place = EqPlace::left; }, true},
        {"a band more", [](EqChainRequest& r) { r.bands.append(bell(50, 1)); }, true},
        {"correction switched off", [](EqChainRequest& r) { r.corrections.clear(); }, true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        EqChainRequest changed = request;
        c.change(changed);
        const auto commands = app::buildEqChain(changed).commandsFrom(after);
        EXPECT_EQ(!commands, c.structural);
        if (commands) EXPECT_EQ(commands->size(), c.commands);
    }
    // Restoring after a rebuild sends every live value.
    EXPECT_EQ(after.allValues().size(), 1 + 4 + 4 + 2 * 2 + 4 + 1 + 1);
    EXPECT_EQ(after.allValues().front(), (EqCommand{"volume", "1", "volume@pre"}));
}

// The dynamic filter of this FFmpeg build must take every option the chain gives it, or the
// chain must leave it out: one unknown option makes libmpv refuse the whole graph. Each form is
// built from the options of its FFmpeg.
TEST(EqChainTest, DynamicBandsBecomeDynamicFiltersInTheFormThisBuildTakes) {
    EqChainRequest request;
    EqBand dynamic = bell(2000, -3, 2);
    dynamic.dyn = true;
    dynamic.range = -6;
    dynamic.threshold = -20;
    EqBand tilt = shaped(EqShape::tilt, 500, 2);
    tilt.dyn = true;
    request.bands = {dynamic, tilt};
    request.dynamics = true;
    const EqChain chain = app::buildEqChain(request);
    const auto& form = app::EqFilterSupport::dynamicForm();
    ASSERT_TRUE(form) << "FFmpeg 5.1 and later have a dynamic equalizer: "
                      << app::EqFilterSupport::whyNoDynamicFilter().value_or(QString()).toStdString();
    EXPECT_FALSE(app::EqFilterSupport::whyNoDynamicFilter());
    EXPECT_FALSE(namesOf(chain).join(',').contains("@b1d")) << "a tilt is never dynamic";
    if (*form == app::EqDynamicForm::aboveModes) {
        EXPECT_EQ(filterNamed(chain, "adynamicequalizer@b0d").lavfiText(),
                  "adynamicequalizer@b0d=ratio=0.5:auto=disabled:tftype=bell:dftype=bandpass:threshold=0.1:"
                  "dfrequency=2000:tfrequency=2000:dqfactor=2:tqfactor=2:range=3:attack=20:release=200:mode=cutabove");
    } else {
        // A cut: first the stage that lets the cut stop at 6 dB, 12 dB above the threshold, then
        // the cut itself at the threshold.
        EXPECT_EQ(namesOf(chain).mid(2, 3), (QStringList{"equalizer@b0", "adynamicequalizer@b0r", "adynamicequalizer@b0d"}));
        EXPECT_EQ(filterNamed(chain, "adynamicequalizer@b0r").lavfiText(),
                  "adynamicequalizer@b0r=tftype=bell:threshold=0.398107:dfrequency=2000:tfrequency=2000:dqfactor=2:"
                  "tqfactor=2:attack=20:release=200:mode=boost:ratio=2");
        EXPECT_EQ(filterNamed(chain, "adynamicequalizer@b0d").lavfiText(),
                  "adynamicequalizer@b0d=tftype=bell:threshold=0.1:dfrequency=2000:tfrequency=2000:dqfactor=2:"
                  "tqfactor=2:attack=20:release=200:mode=cut:ratio=1.333333");
    }
    // A boost instead of a cut, or a band switched off, is only a change of values.
    EqChainRequest boosted = request;
    boosted.bands[0].range = 6;
    boosted.bands[0].on = false;
    const auto commands = app::buildEqChain(boosted).commandsFrom(chain);
    ASSERT_TRUE(commands);
    EXPECT_FALSE(commands->isEmpty());
    for (const EqCommand& command : *commands) {
        if (!command.target.startsWith(QLatin1String("adynamicequalizer"))) continue;
        if (command.key == QLatin1String("threshold")) EXPECT_EQ(command.value, "100") << "an off band keeps its filters idle";
    }
    // Without dynamics asked for, the band is its static filter alone, whatever the build.
    request.dynamics = false;
    EXPECT_EQ(app::buildEqChain(request).filters().size(), 8u);
}

// Every filter the chain can hold is taken, option by option, by this build's filters.
TEST(EqChainTest, EveryFilterOfTheChainIsOneThisBuildTakes) {
    EqChainRequest request;
    request.bands = {bell(1000, 24, 18), shaped(EqShape::lowShelf, 20, -24), shaped(EqShape::highShelf, 20000, 24),
                     shaped(EqShape::tilt, 1000, -24), shaped(EqShape::lowCut, 20, 0, 96), shaped(EqShape::highCut, 20000, 0, 12),
                     shaped(EqShape::bandPass, 100), shaped(EqShape::notch, 50)};
    request.bands[0].place = EqPlace::mid;
    request.bands[1].place = EqPlace::side;
    request.bands[2].place = EqPlace::right;
    request.bands[3].on = false;
    // Dynamic bands at the ends of what their values can be.
    for (const double range : {24.0, -24.0}) {
        EqBand dynamic = shaped(range > 0 ? EqShape::lowShelf : EqShape::highShelf, 20000, 24);
        dynamic.dyn = true;
        dynamic.range = range;
        dynamic.threshold = 0;
        dynamic.attack = 0.5;
        dynamic.release = 2000;
        request.bands.append(dynamic);
    }
    request.limiterGain = 1;
    request.preampDb = -12;
    request.dynamics = true;
    const EqChain chain = app::buildEqChain(request);
    for (const auto& filter : chain.filters()) {
        SCOPED_TRACE(filter.lavfiText().toStdString());
        EXPECT_EQ(app::EqFilterSupport::whyNot(filter), std::nullopt);
    }
    const app::EqFilter unknown{"equalizer", "x", {{"loudness", "1"}}, {}};
    EXPECT_EQ(app::EqFilterSupport::whyNot(unknown),
              QStringLiteral("This build’s “equalizer” filter has no option “loudness”, so the equalizer can’t use it."));
    const app::EqFilter badValue{"equalizer", "x", {{"g", "loud"}}, {}};
    EXPECT_TRUE(app::EqFilterSupport::whyNot(badValue)->contains("does not take g=loud"));
}

// ---- what the filters do to sound, through the ffmpeg program

// The magnitude in dB of one Audio EQ Cookbook section at `at` Hz.
double cookbookDb(EqShape shape, double f0, double gain, double q, double at, double rate = 48000) {
    const double a = std::pow(10.0, gain / 40);
    const double w0 = 2 * std::numbers::pi * f0 / rate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * q);
    const double sa = 2 * std::sqrt(a) * alpha;
    double b[3];
    double d[3];
    switch (shape) {
    case EqShape::bell:
        b[0] = 1 + alpha * a, b[1] = -2 * c, b[2] = 1 - alpha * a;
        d[0] = 1 + alpha / a, d[1] = -2 * c, d[2] = 1 - alpha / a;
        break;
    case EqShape::lowShelf:
        b[0] = a * ((a + 1) - (a - 1) * c + sa), b[1] = 2 * a * ((a - 1) - (a + 1) * c), b[2] = a * ((a + 1) - (a - 1) * c - sa);
        d[0] = (a + 1) + (a - 1) * c + sa, d[1] = -2 * ((a - 1) + (a + 1) * c), d[2] = (a + 1) + (a - 1) * c - sa;
        break;
    case EqShape::highShelf:
        b[0] = a * ((a + 1) + (a - 1) * c + sa), b[1] = -2 * a * ((a - 1) + (a + 1) * c), b[2] = a * ((a + 1) + (a - 1) * c - sa);
        d[0] = (a + 1) - (a - 1) * c + sa, d[1] = 2 * ((a - 1) - (a + 1) * c), d[2] = (a + 1) - (a - 1) * c - sa;
        break;
    case EqShape::highCut: // one low-pass section
        b[0] = (1 - c) / 2, b[1] = 1 - c, b[2] = (1 - c) / 2;
        d[0] = 1 + alpha, d[1] = -2 * c, d[2] = 1 - alpha;
        break;
    case EqShape::lowCut: // one high-pass section
        b[0] = (1 + c) / 2, b[1] = -(1 + c), b[2] = (1 + c) / 2;
        d[0] = 1 + alpha, d[1] = -2 * c, d[2] = 1 - alpha;
        break;
    case EqShape::bandPass:
        b[0] = alpha, b[1] = 0, b[2] = -alpha;
        d[0] = 1 + alpha, d[1] = -2 * c, d[2] = 1 - alpha;
        break;
    case EqShape::notch:
        b[0] = 1, b[1] = -2 * c, b[2] = 1;
        d[0] = 1 + alpha, d[1] = -2 * c, d[2] = 1 - alpha;
        break;
    default: throw std::logic_error("a shape of more than one section");
    }
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * at / rate);
    const std::complex<double> z2 = z1 * z1;
    const auto h = (b[0] + b[1] * z1 + b[2] * z2) / (d[0] + d[1] * z1 + d[2] * z2);
    return 20 * std::log10(std::abs(h));
}

// The gain in dB that the graph gives each of the sines (whole hertz) of that amplitude at 48 kHz:
// ffmpeg renders three seconds of their sum in 64-bit floats, and in the second second, settled,
// each sine's amplitude is taken apart from the others (whole periods in a second are orthogonal).
std::vector<double> measuredDb(const QString& graph, const std::vector<double>& frequencies, double amplitude = 0.05) {
    QStringList terms;
    for (double f : frequencies) terms << QStringLiteral("%1*sin(2*PI*%2*t)").arg(amplitude).arg(f, 0, 'g', 12);
    const QString sines = QStringLiteral("aevalsrc=%1:s=48000:d=3").arg(terms.join('+'));
    const QByteArray out = kstest::runTool(QStringLiteral("ffmpeg"),
                                           {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", sines, "-af", graph,
                                            "-f", "f64le", "-"});
    std::vector<double> samples(out.size() / sizeof(double));
    std::memcpy(samples.data(), out.constData(), samples.size() * sizeof(double));
    if (samples.size() < 96000) throw std::runtime_error("ffmpeg gave too little sound");
    std::vector<double> gains;
    for (double f : frequencies) {
        std::complex<double> sum;
        for (size_t i = 48000; i < 96000; ++i) sum += samples[i] * std::polar(1.0, -2 * std::numbers::pi * f * double(i) / 48000);
        gains.push_back(20 * std::log10(2 * std::abs(sum) / 48000 / amplitude));
    }
    return gains;
}

QString graphOf(const EqChain& chain) {
    QStringList texts;
    for (const auto& filter : chain.filters()) texts << filter.lavfiText();
    return texts.join(',');
}

TEST(EqChainSoundTest, TheFiltersMatchTheCookbookWithinAHundredthOfADecibel) {
    struct Case {
        const char* name;
        EqBand band;
        std::vector<double> at;
    };
    const std::vector<Case> cases{
        {"bell +6 dB at 1 kHz", bell(1000, 6), {1000, 707, 250}},
        {"low shelf -4 dB at 200 Hz", [] { EqBand b = shaped(EqShape::lowShelf, 200, -4); b.q = 0.7; return b; }(), {50, 200, 2000}},
        {"high shelf +3 dB at 6 kHz", shaped(EqShape::highShelf, 6000, 3), {1000, 6000, 15000}},
        {"low cut 12 dB/octave at 100 Hz", shaped(EqShape::lowCut, 100, 0, 12), {50, 100, 400}},
        {"high cut 24 dB/octave at 2 kHz", shaped(EqShape::highCut, 2000, 0, 24), {1000, 2000, 4000}},
        {"band pass at 500 Hz", shaped(EqShape::bandPass, 500), {250, 500, 1000}},
        {"notch at 3 kHz", [] { EqBand b = shaped(EqShape::notch, 3000); b.q = 4; return b; }(), {2000, 2900, 5000}},
    };
    for (const auto& c : cases) {
        EqChainRequest request;
        request.bands = {c.band};
        const std::vector<double> measured = measuredDb(graphOf(app::buildEqChain(request)), c.at);
        for (size_t i = 0; i < c.at.size(); ++i) {
            const double at = c.at[i];
            SCOPED_TRACE(testing::Message() << c.name << " at " << at << " Hz");
            double expected = 0;
            if (c.band.shape == EqShape::lowCut || c.band.shape == EqShape::highCut) {
                for (double q : app::eqCutSectionQs(c.band.slope)) expected += cookbookDb(c.band.shape, c.band.freq, 0, q, at);
            } else {
                expected = cookbookDb(c.band.shape, c.band.freq, c.band.gain, c.band.q, at);
            }
            EXPECT_NEAR(measured[i], expected, 0.01);
        }
    }
    // The figures of the plain bell, as the cookbook gives them.
    EXPECT_NEAR(cookbookDb(EqShape::bell, 1000, 6, 1.41, 1000), 6.000, 0.0005);
    EXPECT_NEAR(cookbookDb(EqShape::bell, 1000, 6, 1.41, 707), 3.000, 0.002);
    EXPECT_NEAR(cookbookDb(EqShape::bell, 1000, 6, 1.41, 250), 0.221, 0.001);
}

TEST(EqChainSoundTest, PreampTiltAndASwitchedOffBand) {
    EqChainRequest request;
    request.bands = {shaped(EqShape::tilt, 1000, 6), bell(4000, 9)};
    request.bands[1].on = false;
    request.preampDb = -3;
    const std::vector<double> at{100, 1000, 10000};
    const std::vector<double> measured = measuredDb(graphOf(app::buildEqChain(request)), at);
    for (size_t i = 0; i < at.size(); ++i) {
        SCOPED_TRACE(at[i]);
        const double tilt =
            cookbookDb(EqShape::lowShelf, 1000, -3, 0.5, at[i]) + cookbookDb(EqShape::highShelf, 1000, 3, 0.5, at[i]);
        EXPECT_NEAR(measured[i], tilt - 3, 0.01);
    }
}

// A dynamic band leaves a tone below its threshold alone and moves one far above it by its range,
// up for a positive range and down for a negative one, whichever form this build's filter takes.
TEST(EqChainSoundTest, DynamicBandsActAboveTheThresholdByTheirRangeAndNotBelow) {
    for (const double range : {6.0, -6.0}) {
        EqBand band = bell(1000, 0, 1);
        band.dyn = true;
        band.threshold = -30;
        band.range = range;
        EqChainRequest request;
        request.bands = {band};
        request.dynamics = true;
        const QString graph = graphOf(app::buildEqChain(request));
        ASSERT_TRUE(graph.contains("adynamicequalizer")) << graph.toStdString();
        struct Level {
            double dbfs;
            double change;
        };
        for (const Level level : {Level{-42, 0}, Level{-33, 0}, Level{-6, range}}) {
            SCOPED_TRACE(testing::Message() << "range " << range << " dB, a tone at " << level.dbfs << " dBFS");
            const double measured = measuredDb(graph, {1000}, std::pow(10.0, level.dbfs / 20)).front();
            EXPECT_NEAR(measured, level.change, 0.3);
        }
        // Halfway up the range the band has moved, but not yet by all of it.
        const double partway = measuredDb(graph, {1000}, std::pow(10.0, -27.0 / 20)).front();
        EXPECT_GT(std::abs(partway), 0.5) << range;
        EXPECT_LT(std::abs(partway), 5.7) << range;
        EXPECT_EQ(partway > 0, range > 0);
    }
}

} // namespace

/*
 * Supplies the sidebar foot with its heights, its analyzer menu and its tips. FootHeights::of
 * works out the closed and open heights for a layout, and `at` eases between them as an animation
 * runs. analyzerMenu reads the current settings into entries whose taps start a save through
 * saveQuietly. Which entries, sizes and texts come out depends mostly on whether the sidebar is
 * collapsed.
 */
#include "app/ui/shell/sidebar/sidebar_foot.h"

#include "app/state/app_settings.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <algorithm>

namespace app {

namespace {

// The save runs on its own, so a tap returns at once and the menu does not wait for the result.
// The text introduces the error if the save fails.
void saveQuietly(QCoro::Task<void> task) { ks::runDetached(std::move(task), QStringLiteral("analyzer setting not saved: ")); }

// `set` is the state at the time of the call: the check mark does not follow a later change until
// the menu is built again.
FxMenuEntry radio(const QString& label, bool set, std::function<void()> choose, QString trailing = {}) {
    FxMenuEntry entry;
    entry.label = label;
    entry.checked = set;
    entry.onTap = std::move(choose);
    entry.trailingText = std::move(trailing);
    return entry;
}

QString speedLabel(AnalyzerSpeed speed) {
    switch (speed) {
    case AnalyzerSpeed::slow: return QStringLiteral("Slow");
    case AnalyzerSpeed::medium: return QStringLiteral("Medium");
    case AnalyzerSpeed::fast: return QStringLiteral("Fast");
    }
    // The switch has no default, so compilers can warn when a new enumerator lacks a label. This
    // line is reached only by a value outside the enum.
    return {};
}

QString peaksLabel(PeakHold hold) {
    switch (hold) {
    case PeakHold::off: return QStringLiteral("Off");
    case PeakHold::short_: return QStringLiteral("Short");
    case PeakHold::medium: return QStringLiteral("Medium");
    case PeakHold::long_: return QStringLiteral("Long");
    }
    return {};
}

QString colorsLabel(AnalyzerColors colors) {
    switch (colors) {
    case AnalyzerColors::kestrand: return QStringLiteral("Kestrand");
    case AnalyzerColors::classic: return QStringLiteral("Classic");
    case AnalyzerColors::ice: return QStringLiteral("Ice");
    case AnalyzerColors::ember: return QStringLiteral("Ember");
    case AnalyzerColors::mono: return QStringLiteral("Mono");
    case AnalyzerColors::stealth: return QStringLiteral("Stealth");
    }
    return {};
}

// One row of the meter list: `label` is the entry's text and `brief` the short form at its end.
// Plain char pointers let the table be constexpr; analyzerMenu turns them into QString.
struct MeterLabel {
    LevelMeter meter;
    const char* label;
    const char* brief;
};
// The order here is the order in the menu.
constexpr MeterLabel meterLabels[] = {
    {LevelMeter::truePeak, "True peak", "TP"},  {LevelMeter::vu, "VU", "VU"},
    {LevelMeter::rms, "RMS", "RMS"},            {LevelMeter::momentary, "Momentary", "M"},
    {LevelMeter::shortTerm, "Short-term", "S"}, {LevelMeter::integrated, "Integrated", "I"},
};

} // namespace

double easeOutCubic(double t) {
    // Clamping keeps an animation value slightly outside 0 to 1 from overshooting. Halfway, u is
    // 0.5 and the result is 1 - 0.125 = 0.875, so most of the way is covered early.
    const double u = 1.0 - std::clamp(t, 0.0, 1.0);
    return 1.0 - u * u * u;
}

FootHeights FootHeights::of(bool collapsed, double below) {
    const double inset = collapsed ? 8 : 12;
    const double buttons = collapsed ? 66 : 32;
    // The collapsed foot closes to 8 + 66 + 10 = 84 and the expanded one to 12 + 32 + 10 = 54.
    const double closed = inset + buttons + 10;
    // Open takes at most half of `below`, but never less than closed. Expanded, it wants 72 + 12 =
    // 84: a `below` of 400 allows that, 150 cuts it to 75, and 90 would give 45, so it stays at 54
    // and opening changes nothing.
    const double open = std::max(closed, std::min((collapsed ? 112.0 : 72.0) + inset, below / 2));
    return {closed, open};
}

// With 54 closed and 84 open, t = 0.5 gives 54 + 30 * 0.875 = 80.25. At 0 and 1 the result is
// exactly closed and open.
double FootHeights::at(double t) const { return closed + (open - closed) * easeOutCubic(t); }

QList<FxMenuEntry> analyzerMenu(AppSettings& settings, bool collapsed) {
    // The entries' callbacks keep this pointer and run long after the function returns, so the
    // settings must outlive the menu.
    AppSettings* s = &settings;
    QList<FxMenuEntry> menu;
    // The choice between spectrum and scope is offered only while expanded. Collapsed, the menu
    // has meters and a range instead, in line with the level display that analyzerTip describes.
    if (!collapsed) {
        menu << radio(QStringLiteral("Spectrum"), !s->analyzerScope(), [s] { saveQuietly(s->setAnalyzerScope(false)); })
             << radio(QStringLiteral("Scope"), s->analyzerScope(), [s] { saveQuietly(s->setAnalyzerScope(true)); })
             << FxMenuEntry::dividerLine();
    }
    menu << radio(QStringLiteral("Pre EQ"), !s->analyzerPostEq(), [s] { saveQuietly(s->setAnalyzerPostEq(false)); })
         << radio(QStringLiteral("Post EQ"), s->analyzerPostEq(), [s] { saveQuietly(s->setAnalyzerPostEq(true)); })
         << FxMenuEntry::dividerLine();
    if (collapsed) {
        menu << FxMenuEntry::heading(QStringLiteral("Meters"));
        for (const MeterLabel& each : meterLabels) {
            // Copied out so that the callback captures the value itself, not the loop's reference.
            const LevelMeter meter = each.meter;
            menu << radio(QString::fromUtf8(each.label), s->analyzerMeter() == meter,
                          [s, meter] { saveQuietly(s->setAnalyzerMeter(meter)); }, QString::fromUtf8(each.brief));
        }
        menu << FxMenuEntry::dividerLine() << FxMenuEntry::heading(QStringLiteral("Range"));
        for (const int range : {24, 36, 48, 60}) {
            menu << radio(QString::number(range) + QStringLiteral(" dB"), s->analyzerRange() == range,
                          [s, range] { saveQuietly(s->setAnalyzerRange(range)); });
        }
        menu << FxMenuEntry::dividerLine();
    } else {
        FxMenuEntry bands;
        bands.label = QStringLiteral("Bands");
        bands.icon = QStringLiteral("audioLines");
        // This number is fixed when the menu is built, whereas the submenu function reads the
        // setting again each time it is called and so marks the current choice.
        bands.trailingText = QString::number(s->analyzerBands());
        bands.submenu = [s] {
            QList<FxMenuEntry> choices;
            for (const int count : {20, 32, 48, 64})
                choices << radio(QString::number(count), s->analyzerBands() == count,
                                 [s, count] { saveQuietly(s->setAnalyzerBands(count)); });
            return choices;
        };
        FxMenuEntry speed;
        speed.label = QStringLiteral("Speed");
        speed.icon = QStringLiteral("speed");
        speed.trailingText = speedLabel(s->analyzerSpeed());
        speed.submenu = [s] {
            QList<FxMenuEntry> choices;
            // Taking the choices from allOf means a new enumerator shows up here without further
            // change, though speedLabel must give it a text.
            for (const AnalyzerSpeed each : allOf<AnalyzerSpeed>())
                choices << radio(speedLabel(each), s->analyzerSpeed() == each,
                                 [s, each] { saveQuietly(s->setAnalyzerSpeed(each)); });
            return choices;
        };
        menu << bands << speed;
    }
    FxMenuEntry peaks;
    peaks.label = QStringLiteral("Peak hold");
    peaks.icon = QStringLiteral("arrowUpToLine");
    peaks.trailingText = peaksLabel(s->analyzerPeaks());
    peaks.submenu = [s] {
        QList<FxMenuEntry> choices;
        for (const PeakHold each : allOf<PeakHold>())
            choices << radio(peaksLabel(each), s->analyzerPeaks() == each, [s, each] { saveQuietly(s->setAnalyzerPeaks(each)); });
        return choices;
    };
    FxMenuEntry color;
    color.label = QStringLiteral("Color");
    color.icon = QStringLiteral("palette");
    color.trailingText = colorsLabel(s->analyzerColors());
    color.submenu = [s] {
        QList<FxMenuEntry> choices;
        for (const AnalyzerColors each : allOf<AnalyzerColors>()) {
            FxMenuEntry choice = radio(colorsLabel(each), s->analyzerColors() == each,
                                       [s, each] { saveQuietly(s->setAnalyzerColors(each)); });
            // A sample of the scheme at the line's end.
            choice.trailingSource = QUrl(QStringLiteral("qrc:/Kestrand/visualizer/panel/AnalyzerColorsSwatch.qml"));
            // The swatch is told its scheme by the enum's string form, not by the label shown to
            // the user.
            choice.trailingProperties = {{QStringLiteral("colors"), toString(each)}};
            choices << choice;
        }
        return choices;
    };
    menu << peaks << color;
    return menu;
}

FootTip analyzerTip(bool open) {
    if (open) return {QStringLiteral("Hide the analyzer"), {}};
    return {QStringLiteral("Spectrum analyzer"),
            QStringLiteral("What is playing, in twenty bands; left and right levels while the sidebar is collapsed.")};
}

FootTip collapseTip(bool collapsed, bool narrow, bool collapsedSetting) {
    // The narrow case comes first because a narrow window keeps the sidebar from expanding,
    // whatever the setting says.
    if (narrow) {
        // The promise to open again is made only if the setting is not collapsed. With
        // collapsedSetting true, more room alone would not bring the sidebar back, so the second
        // text stays empty.
        return {QStringLiteral("Widen the window to expand the sidebar"),
                collapsedSetting ? QString() : QStringLiteral("It opens again by itself when there is room.")};
    }
    if (collapsed) return {QStringLiteral("Expand the sidebar"), {}};
    return {QStringLiteral("Collapse the sidebar"), QStringLiteral("Icons and playlist covers only.")};
}

} // namespace app

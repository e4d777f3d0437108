/*
 * Holds a fixed table of gain sets and hands them out by name as 10-band graphic equalizer bands.
 * The names are listed in table order, and the lookup compares them exactly, upper and lower case
 * included.
 */
#include "app/eq/eq_presets.h"

#include "app/eq/eq_curves.h"

#include <array>
#include <vector>

namespace app {
namespace {

struct Preset {
    const char* name;
    std::array<double, 10> gains; // 31.5 Hz to 16 kHz
};

// The size must equal the number of rows: a larger one would leave entries whose name is null.
// “Bass Booster” starts at 5.5 and falls to 0 from the sixth band on.
constexpr std::array<Preset, 22> presets{{
    {"Flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Acoustic", {5, 5, 4, 1, 2, 2, 3.5, 4, 3.5, 2}},
    {"Bass Booster", {5.5, 4.5, 3.5, 2.5, 1, 0, 0, 0, 0, 0}},
    {"Bass Reducer", {-5.5, -4.5, -3.5, -2.5, -1, 0, 0, 0, 0, 0}},
    {"Classical", {5, 4, 3.5, 3, -1.5, -1.5, 0, 2, 3.5, 4}},
    {"Dance", {3.5, 6.5, 5, 0, 2, 3.5, 5, 4.5, 3.5, 0}},
    {"Deep", {5, 3.5, 1.5, 1, 3, 2.5, 1.5, -2, -3.5, -4.5}},
    {"Electronic", {4.5, 4, 1.5, 0, -2, 2, 1, 1.5, 4, 5}},
    {"Hip Hop", {5, 4.5, 1.5, 3, -1, -1, 1.5, -0.5, 2, 3}},
    {"Jazz", {4, 3, 1.5, 2, -1.5, -1.5, 0, 1.5, 3, 3.5}},
    {"Latin", {4.5, 3, 0, 0, -1.5, -1.5, -1.5, 0, 3, 4.5}},
    {"Loudness", {6, 4, 0, 0, -2, 0, -1, -5, 5, 1}},
    {"Lounge", {-3, -1.5, -0.5, 1.5, 4, 2.5, 0, -1.5, 2, 1}},
    {"Piano", {3, 2, 0, 2.5, 3, 1.5, 3.5, 4.5, 3, 3.5}},
    {"Pop", {-1.5, -1, 0, 2, 4, 4, 2, 0, -1, -1.5}},
    {"R&B", {2.5, 7, 5.5, 1.5, -2.5, -1.5, 2.5, 3, 3, 4}},
    {"Rock", {5, 4, 3, 1.5, -0.5, -1, 0.5, 2.5, 3.5, 4.5}},
    {"Small Speakers", {5.5, 4, 3.5, 2.5, 1, 0, -1, -2.5, -3.5, -4}},
    {"Spoken Word", {-3.5, -0.5, 0, 0.5, 3.5, 4.5, 4.5, 4, 2.5, 0}},
    {"Treble Booster", {0, 0, 0, 0, 0, 1, 2.5, 3.5, 4.5, 5.5}},
    {"Treble Reducer", {0, 0, 0, 0, 0, -1, -2.5, -3.5, -4.5, -5.5}},
    {"Vocal Booster", {-1.5, -3, -3, 1.5, 3.5, 3.5, 3, 1.5, 0, -1.5}},
}};

} // namespace

const QStringList& builtInPresetNames() {
    // Built once on first use, so the returned reference stays valid while the program runs.
    static const QStringList names = [] {
        QStringList out;
        for (const Preset& preset : presets) out << QString::fromUtf8(preset.name);
        return out;
    }();
    return names;
}

bool isBuiltInPreset(const QString& name) { return builtInPresetNames().contains(name); }

std::optional<QList<EqBand>> builtInPresetBands(const QString& name) {
    // Names are decoded as UTF-8 in the list but compared as Latin-1 here; the two agree for ASCII
    // only, so new names must keep to ASCII.
    for (const Preset& preset : presets)
        if (name == QLatin1String(preset.name))
            return graphicBands(10, std::vector<double>(preset.gains.begin(), preset.gains.end()));
    return std::nullopt;
}

} // namespace app

/*
 * Converts equalizer bands to and from JSON, names their shapes and places, and steps the slope of
 * a cut. Both fromJson overloads lead to the template bandFrom, which fills in defaults and clamps
 * numbers into range; toJson writes the same keys back and leaves out several that hold their
 * default. Two constant tables tie each enumerator to its id and label, and lookups in both
 * directions go through them. There is no mutable shared state.
 */
#include "app/eq/eq_band.h"

#include "ks_core/models/json_fields.h"

#include <algorithm>
#include <array>

namespace app {
namespace {

namespace jf = ks::jsonfields;

struct ShapeNames {
    EqShape shape;
    const char* id;
    const char* label;
};
// The ids are what toJson stores. Renaming one makes bands saved under the old id read back as
// bell, while labels can change freely without affecting saved data.
constexpr std::array<ShapeNames, 8> shapeNames{{
    {EqShape::bell, "bell", "Bell"},
    {EqShape::lowShelf, "lowshelf", "Low shelf"},
    {EqShape::highShelf, "highshelf", "High shelf"},
    {EqShape::tilt, "tilt", "Tilt shelf"},
    {EqShape::lowCut, "lowcut", "Low cut"},
    {EqShape::highCut, "highcut", "High cut"},
    {EqShape::bandPass, "bandpass", "Band pass"},
    {EqShape::notch, "notch", "Notch"},
}};

struct PlaceNames {
    EqPlace place;
    const char* id;
    const char* label;
    const char* tag;
};
constexpr std::array<PlaceNames, 5> placeNames{{
    {EqPlace::both, "both", "Both", ""},
    {EqPlace::left, "left", "L", "L"},
    {EqPlace::right, "right", "R", "R"},
    {EqPlace::mid, "mid", "Mid", "M"},
    {EqPlace::side, "side", "Side", "S"},
}};

// The found entry is dereferenced without a test for the end, so every enumerator needs a row in
// its table.
const ShapeNames& namesOf(EqShape shape) {
    return *std::find_if(shapeNames.begin(), shapeNames.end(), [&](const auto& entry) { return entry.shape == shape; });
}
const PlaceNames& namesOf(EqPlace place) {
    return *std::find_if(placeNames.begin(), placeNames.end(), [&](const auto& entry) { return entry.place == place; });
}

constexpr const char* record = "equalizer band";

// These four must match the member defaults of EqBand. toJson omits the dynamics when they equal
// these values and bandFrom puts them back, so changing one also changes how bands saved without
// them are read.
constexpr double defaultThreshold = -30;
constexpr double defaultRange = -4;
constexpr double defaultAttack = 20;
constexpr double defaultRelease = 200;

bool isCut(EqShape shape) { return shape == EqShape::lowCut || shape == EqShape::highCut; }

template <class J>
double clampedReal(const J& map, const char* key, double fallback, double low, double high) {
    const std::optional<double> value = jf::optionalReal(map, key, record);
    return value ? std::clamp(*value, low, high) : fallback;
}

// The slope under "sl": one of the four or 24. A number that equals one of them but is written
// as a real is not a slope.
template <class J>
qint64 slopeOf(const J& map) {
    const J* value = jf::find(map, "sl");
    if (!value || !value->is_number()) return 24;
    const double number = value->template get<double>();
    // The comparison is made in double, so 48.0 passes here and is turned away by the integer test
    // below. A number outside the list, such as 18, becomes 24 without an error.
    if (std::find(std::begin(eqSlopes), std::end(eqSlopes), number) == std::end(eqSlopes)) return 24;
    const std::optional<qint64> integer = jf::integerOf(*value);
    if (!integer) jf::failKey(record, "sl", "an integer");
    return *integer;
}

// Each position falls back on its own: the list [-70, "x"] gives a threshold of -60 by clamping, a
// range of -4, and the default attack and release.
template <class J>
double listValue(const J* list, size_t at, double fallback, double low, double high) {
    if (!list || !list->is_array() || at >= list->size()) return fallback;
    const J& value = (*list)[at];
    if (!value.is_number()) return fallback;
    return std::clamp(value.template get<double>(), low, high);
}

template <class J>
EqBand bandFrom(const J& value) {
    jf::requireObject(value, record);
    EqBand band;
    if (const auto id = jf::optionalText(value, "s", record)) band.shape = eqShapeFromId(*id);
    band.freq = clampedReal(value, "f", 1000, 20, 20'000);
    band.gain = clampedReal(value, "g", 0, -24, 24);
    band.q = clampedReal(value, "q", 1, 0.1, 18);
    band.slope = slopeOf(value);
    if (const J* off = jf::find(value, "off"); off && off->is_boolean() && off->template get<bool>()) band.on = false;
    if (const auto id = jf::optionalText(value, "p", record)) band.place = eqPlaceFromId(*id);
    const J* dynamic = jf::find(value, "d");
    // "d" holds the settings of a dynamic band, "dk" those kept while dynamics are off, and "d"
    // wins when both are there. A "d" with fewer than two entries leaves dyn false, but its values
    // are still read.
    const J* list = dynamic ? dynamic : jf::find(value, "dk");
    band.dyn = dynamic && dynamic->is_array() && dynamic->size() >= 2;
    band.threshold = listValue(list, 0, defaultThreshold, -60, 0);
    band.range = listValue(list, 1, defaultRange, -24, 24);
    band.attack = listValue(list, 2, defaultAttack, 0.5, 500);
    band.release = listValue(list, 3, defaultRelease, 10, 2000);
    return band;
}

// Fifteen significant digits print 0.1 as "0.1" without binary rounding noise, so two values that
// differ only beyond that look alike.
QString number(double value) { return QString::number(value, 'g', 15); }

} // namespace

QString toString(EqShape shape) { return QLatin1String(namesOf(shape).id); }
QString labelOf(EqShape shape) { return QLatin1String(namesOf(shape).label); }

EqShape eqShapeFromId(const QString& id) {
    for (const auto& entry : shapeNames)
        if (id == QLatin1String(entry.id)) return entry.shape;
    return EqShape::bell;
}

QString toString(EqPlace place) { return QLatin1String(namesOf(place).id); }
QString labelOf(EqPlace place) { return QLatin1String(namesOf(place).label); }
QString tagOf(EqPlace place) { return QLatin1String(namesOf(place).tag); }

EqPlace eqPlaceFromId(const QString& id) {
    for (const auto& entry : placeNames)
        if (id == QLatin1String(entry.id)) return entry.place;
    return EqPlace::both;
}

EqBand EqBand::fromJson(const nlohmann::json& value) { return bandFrom(value); }
EqBand EqBand::fromJson(const nlohmann::ordered_json& value) { return bandFrom(value); }

nlohmann::ordered_json EqBand::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // The app:: prefix is needed because the member toString hides the free functions of that
    // name.
    out["s"] = jf::utf8(app::toString(shape));
    out["f"] = freq;
    out["g"] = gain;
    out["q"] = q;
    // A slope is stored for cuts only, so a bell with slope 48 reads back with 24.
    if (isCut(shape)) out["sl"] = slope;
    if (!on) out["off"] = true;
    if (place != EqPlace::both) out["p"] = jf::utf8(app::toString(place));
    const auto dynamics = nlohmann::ordered_json::array({threshold, range, attack, release});
    if (dyn) out["d"] = dynamics;
    else if (threshold != defaultThreshold || range != defaultRange || attack != defaultAttack ||
             release != defaultRelease)
        out["dk"] = dynamics;
    return out;
}

QString EqBand::toString() const {
    // A default band prints as "EqBand(bell 1000Hz 0dB q1)", and " off" follows the q when it is
    // switched off.
    return QStringLiteral("EqBand(%1 %2Hz %3dB q%4%5)")
        .arg(app::toString(shape), number(freq), number(gain), number(q), on ? QString() : QStringLiteral(" off"));
}

// Covers the same fields as the defaulted operator==, so equal bands hash alike; a field added to
// the struct belongs here too, or bands differing only in it will collide.
size_t qHash(const EqBand& band, size_t seed) {
    return qHashMulti(seed, static_cast<int>(band.shape), band.freq, band.gain, band.q, band.slope, band.on,
                      static_cast<int>(band.place), band.dyn, band.threshold, band.range, band.attack, band.release);
}

qint64 eqSlopeStep(qint64 slope, int delta) {
    const auto* found = std::find(std::begin(eqSlopes), std::end(eqSlopes), slope);
    const int at = found == std::end(eqSlopes) ? -1 : static_cast<int>(found - std::begin(eqSlopes));
    // From 24 a delta of 1 gives 48, and 96 stays 96. An unlisted 30 starts at index -1, so a
    // delta of 1 gives 12 and 2 gives 24. The bound 3 is the last index of eqSlopes and must
    // follow its length.
    return eqSlopes[std::clamp(at + delta, 0, 3)];
}

bool eqHasGain(EqShape shape) {
    return shape == EqShape::bell || shape == EqShape::lowShelf || shape == EqShape::highShelf || shape == EqShape::tilt;
}

bool eqIsCut(EqShape shape) { return shape == EqShape::lowCut || shape == EqShape::highCut; }

} // namespace app

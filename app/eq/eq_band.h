#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The filter shape of a band; the order is the shape's index.
enum class EqShape { bell, lowShelf, highShelf, tilt, lowCut, highCut, bandPass, notch };

QString toString(EqShape shape); // the JSON id
QString labelOf(EqShape shape);
// The shape of this JSON id (exact comparison); bell for anything else.
EqShape eqShapeFromId(const QString& id);

// Bell, shelves and tilt have a gain; the two cuts have a slope.
bool eqHasGain(EqShape shape);
bool eqIsCut(EqShape shape);

// Where a band acts in the stereo image; the order is the place's index.
enum class EqPlace { both, left, right, mid, side };

QString toString(EqPlace place); // the JSON id
QString labelOf(EqPlace place);
// The one-letter badge of the place; empty for both.
QString tagOf(EqPlace place);
// The place of this JSON id (exact comparison); both for anything else.
EqPlace eqPlaceFromId(const QString& id);

// One filter band. The defaults are the values a band reads as when its JSON leaves them out.
struct EqBand {
    EqShape shape = EqShape::bell;
    double freq = 1000;  // Hz, 20 to 20,000
    double gain = 0;     // dB, -24 to 24; cuts, band pass and notch keep 0
    double q = 1;        // 0.1 to 18
    qint64 slope = 24;   // dB per octave of a cut: 12, 24, 48 or 96
    bool on = true;
    EqPlace place = EqPlace::both;
    bool dyn = false;        // the gain follows the signal level
    double threshold = -30;  // dBFS, -60 to 0
    double range = -4;       // dB, -24 to 24
    double attack = 20;      // ms, 0.5 to 500
    double release = 200;    // ms, 10 to 2,000

    // Fails with ks::JsonFormatError when a key holds a value of the wrong type.
    static EqBand fromJson(const nlohmann::json& value);
    static EqBand fromJson(const nlohmann::ordered_json& value);
    nlohmann::ordered_json toJson() const;
    QString toString() const;

    bool operator==(const EqBand&) const = default;
};

size_t qHash(const EqBand& band, size_t seed = 0);

// The slopes a cut can have, in order of steepness.
inline constexpr qint64 eqSlopes[] = {12, 24, 48, 96};

// The slope `delta` steps steeper (or flatter, when negative) than `slope`, kept among the four;
// a slope that is none of them counts as one step below 12.
qint64 eqSlopeStep(qint64 slope, int delta);

} // namespace app

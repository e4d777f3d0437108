/*
 * Supplies the colours, plot scales, number texts, text styles and glyph paths of the equalizer's
 * views to C++ as free functions and to QML through one object that forwards to them. The standard
 * colours, the band palette and the glyph table are each built on first use and then shared
 * unchanged, so none needs a set-up call. Text styles load the fonts before they are filled in.
 * The two horizontal and the two vertical scale functions are inverses inside the plot, so a
 * change to one needs the matching change to its partner.
 */
#include "app/eq/ui/eq_tokens.h"

#include "app/eq/eq_number.h"
#include "app/eq/ui/kit/eq_highlight_mode.h"
#include "app/theme/fx_fonts.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace app {
namespace {

// fromRgb ignores the alpha byte and gives an opaque colour, which is why six-digit literals are
// enough here; fromRgba would read the same numbers as fully transparent.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

EqColors makeEqColors() {
    EqColors c;
    c.lime = rgb(0xEFFF3D);
    c.violet = rgb(0x7C5CFF);
    c.lightViolet = rgb(0x9D85FF);
    c.paleViolet = rgb(0xC9BCFF);
    c.nearWhite = rgb(0xEDEDF1);
    c.dimGrey = rgb(0xA1A1AC);
    c.mutedGrey = rgb(0x85858F);
    c.inactiveGrey = rgb(0x6E6E7A);
    c.presetGrey = rgb(0x8A8A96);
    c.darkGrey = rgb(0x4A4A56);
    c.red = rgb(0xFF6B6B);
    c.green = rgb(0x5BE38F);
    c.orange = rgb(0xFF9A3C);
    c.amber = rgb(0xF5C76A);

    c.panel = rgb(0x121116);
    c.plot = rgb(0x0A090D);
    c.raised = rgb(0x1B1A21);
    c.raisedHigh = rgb(0x24232B);
    c.border = rgb(0x2A2931);
    c.borderHigh = rgb(0x3C3A45);
    c.minorGrid = rgb(0x17161C);
    // The same value as raisedHigh, but a field of its own, so a hovered control and the grid can
    // be recoloured separately.
    c.majorGrid = rgb(0x24232B);
    c.zeroLine = rgb(0x3A3944);
    c.nearBlack = rgb(0x0B0A0E);
    c.violetDark = rgb(0x241B45);
    c.violetEdge = rgb(0x4A3C8C);
    return c;
}

// Built once, on the first call. Saturation and lightness are fixed, so bands differ by hue alone.
const std::array<QColor, 31>& bandPalette() {
    static const std::array<QColor, 31> palette = [] {
        std::array<QColor, 31> colours;
        for (int k = 0; k < 31; ++k) {
            // Starts at 262 degrees and wraps at 360: k = 0 gives 262, k = 1 gives 399.508 - 360 =
            // 39.508, k = 2 gives 177.016. Neighbouring bands therefore get hues far apart.
            const double hue = std::fmod(k * 137.508 + 262, 360.0);
            colours[size_t(k)] = QColor::fromHslF(float(hue / 360.0), 0.78f, 0.70f);
        }
        return colours;
    }();
    return palette;
}

// The nearest weight the baked fonts carry: regular, medium and semi-bold.
int bakedWeight(int weight) {
    // Rounds to a whole hundred first, then narrows to the range of the fonts: 540 becomes 500,
    // 350 becomes 400, 300 is raised to 400 and 700 lowered to 600.
    const int standard = std::clamp(int(std::lround(weight / 100.0)) * 100, 100, 900);
    return std::clamp(standard, 400, 600);
}

} // namespace

// The reference stays valid while the program runs, so callers may keep it instead of copying the
// set.
const EqColors& EqColors::standard() {
    static const EqColors colours = makeEqColors();
    return colours;
}

QColor eqBandColour(int index) {
    // The remainder of a negative number is negative in C++, so 31 is added before the second
    // remainder: -1 gives 30, and 31 gives 0 again.
    const int k = ((index % 31) + 31) % 31;
    return bandPalette()[size_t(k)];
}

// Each decade takes a third of the width, as 20 Hz to 20 kHz spans three: 20 Hz lies at 0, 200 Hz
// at width / 3. Frequencies outside the span land outside the plot, as nothing is clamped here.
double eqX(double freq, double width) { return width * std::log(freq / 20.0) / std::log(1000.0); }

double eqFreqAt(double x, double width) {
    // A width of zero, as before the first layout, gives 20 Hz instead of a division by zero.
    // Halfway across, t is 0.5 and the result about 632 Hz.
    const double t = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return 20.0 * std::pow(1000.0, t);
}

double eqRange(int scale) { return scale + 1.5; }

double eqY(double db, double range, double height) {
    // The clamp lets a curve leave the plot but bounds its coordinates: y stays between -height
    // and 2 * height. With range 13.5 and height 270, 0 dB lies at 135 and +6 dB at 75.
    const double c = std::clamp(db, -3 * range, 3 * range);
    return height / 2 - c * (height / 2) / range;
}

// Undoes eqY for gains it did not clamp: with range 13.5 and height 270, y = 75 gives 13.5 - 7.5 =
// 6 dB.
double eqDbAt(double y, double range, double height) { return range - (y / height) * 2 * range; }

double r1(double x) { return std::round(x * 10) / 10; }

QString fmtDb(double db) {
    const double rounded = r1(db);
    // Tested after rounding, so that -0.04, which rounds to negative zero, reads "0.0" with no
    // sign.
    if (std::abs(rounded) < 0.05) return QStringLiteral("0.0");
    const QString magnitude = QString::number(std::abs(rounded), 'f', 1);
    return (rounded > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + magnitude;
}

QString fmtHz(double freq) {
    const qint64 whole = std::llround(freq);
    QString digits = QString::number(std::abs(whole));
    // Works from the right, so an insertion never shifts a position still to come: 1234567 becomes
    // 1234,567 and then 1,234,567.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return whole < 0 ? QStringLiteral("-") + digits : digits;
}

QString isoLabel(double freq) {
    const auto shortest = [](double value) {
        QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
        if (text.endsWith(QLatin1String(".0"))) text.chop(2);
        return text;
    };
    if (freq < 1000) return shortest(freq);
    return shortest(freq / 1000) + QLatin1Char('k');
}

double snapFreq(double freq) {
    // The step is a tenth of the number's decade: 1234 has step 100 and gives 1200, 87.6 has step
    // 1 and gives 88. The frequency must be positive because its logarithm is taken. The clamp
    // comes last, so 15 ends as 20.
    const double step = std::pow(10.0, std::floor(std::log10(freq)) - 1);
    return std::clamp(std::round(freq / step) * step, 20.0, 20000.0);
}

FxTextStyle eqText(double size, std::optional<QColor> colour, std::optional<double> height, bool mono, double tracking,
                   int weight) {
    FxFonts::ensureLoaded();
    FxTextStyle style;
    style.family = mono ? QStringLiteral("GeistMono") : QStringLiteral("Geist");
    style.weight = weight;
    style.size = size;
    style.lineFactor = height.value_or(1.25);
    // Tracking is a share of the size: 0.1 at size 10.5 gives a spacing of 1.05.
    style.letterSpacing = tracking * size;
    style.colour = colour.value_or(EqColors::standard().nearWhite);
    // The style keeps the declared weight beside the one the fonts carry, so weight 700 has a wght
    // of 600.
    style.wght = bakedWeight(weight);
    style.tabularFigures = mono;
    return style;
}

FxTextStyle eqCaps() { return eqText(10.5, EqColors::standard().mutedGrey, 1.0, true, 0.1, 500); }

FxTextStyle eqDisplay(double size) {
    FxFonts::ensureLoaded();
    FxTextStyle style;
    style.family = QStringLiteral("Archivo");
    style.weight = 600;
    style.size = size;
    style.lineFactor = 1.2;
    // Given directly and not as a share of the size, so the spacing is the same at any size.
    style.letterSpacing = -0.18;
    style.colour = EqColors::standard().nearWhite;
    style.wght = 600;
    style.wdth = 100;
    return style;
}

QString eqGlyph(const QString& name) {
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("popOut"), QStringLiteral("M11 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-6 M14 4h6v6 M20 4l-9 9")},
        {QStringLiteral("popIn"), QStringLiteral("M11 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-6 M20 4l-9 9 M11 8v5h5")},
        {QStringLiteral("close"), QStringLiteral("M18 6L6 18 M6 6l12 12")},
        {QStringLiteral("undo"), QStringLiteral("M9 14L4 9l5-5 M4 9h10.5a5.5 5.5 0 0 1 0 11H11")},
        {QStringLiteral("redo"), QStringLiteral("M15 14l5-5-5-5 M20 9H9.5a5.5 5.5 0 0 0 0 11H13")},
        {QStringLiteral("reset"), QStringLiteral("M3 12a9 9 0 1 0 9-9a9.75 9.75 0 0 0-6.74 2.74L3 8 M3 3v5h5")},
        {QStringLiteral("chevronDown"), QStringLiteral("M6 9l6 6 6-6")},
        {QStringLiteral("warning"), QStringLiteral("M12 4l9 16H3z M12 10v4 M12 17h.01")},
        {QStringLiteral("headphones"),
         QStringLiteral("M3 14h3a2 2 0 0 1 2 2v3a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-7a9 9 0 0 1 18 0v7a2 2 0 0 1-2 2h-1a2 2 0 "
                        "0 1-2-2v-3a2 2 0 0 1 2-2h3")},
        {QStringLiteral("speaker"), QStringLiteral("M5 3h14v18H5z M12 14a3 3 0 1 0 0.01 0 M12 7h.01")},
        {QStringLiteral("laptop"), QStringLiteral("M4 5h16v11H4z M2 20h20")},
        {QStringLiteral("earbuds"),
         QStringLiteral("M8 4a4 4 0 0 0-4 4v3a2 2 0 0 0 2 2h2V4z M8 13v7 M16 4a4 4 0 0 1 4 4v3a2 2 0 0 1-2 2h-2V4z M16 13v7")},
        {QStringLiteral("monitor"), QStringLiteral("M3 4h18v12H3z M8 20h8 M12 16v4")},
        {QStringLiteral("bypass"), QStringLiteral("M7 4v16 M17 4v16 M3 8h4 M17 16h4")},
        {QStringLiteral("check"), QStringLiteral("M20 6 9 17l-5-5")},
        {QStringLiteral("pencil"),
         QStringLiteral("M21.174 6.812a1 1 0 0 0-3.986-3.987L3.842 16.174a2 2 0 0 0-.5.83l-1.321 4.352a.5.5 0 0 0 "
                        ".623.622l4.353-1.32a2 2 0 0 0 .83-.497z M15 5l4 4")},
        {QStringLiteral("trash"),
         QStringLiteral("M10 11v6 M14 11v6 M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6 M3 6h18 M8 6V4a2 2 0 0 1 2-2h4a2 2 0 "
                        "0 1 2 2v2")},
    };
    // Names match by exact case; a missing one gives a null string, which EqGlyph draws as
    // nothing.
    return glyphs.value(name);
}

QString eqOutputGlyph(EqOutputKind kind) {
    switch (kind) {
    case EqOutputKind::headphones: return QStringLiteral("headphones");
    case EqOutputKind::builtIn: return QStringLiteral("laptop");
    case EqOutputKind::bluetooth: return QStringLiteral("earbuds");
    case EqOutputKind::hdmi: return QStringLiteral("monitor");
    // These kinds share the speaker glyph below. They are listed without a default so that a
    // compiler can warn when a new kind is not handled.
    case EqOutputKind::speakers:
    case EqOutputKind::usb:
    case EqOutputKind::other: break;
    }
    return QStringLiteral("speaker");
}

QString eqOutputKindText(EqOutputKind kind) {
    switch (kind) {
    case EqOutputKind::headphones: return QStringLiteral("Wired headphones");
    case EqOutputKind::speakers: return QStringLiteral("Speakers");
    case EqOutputKind::builtIn: return QStringLiteral("Built-in");
    case EqOutputKind::bluetooth: return QStringLiteral("Bluetooth");
    case EqOutputKind::usb: return QStringLiteral("USB");
    case EqOutputKind::hdmi: return QStringLiteral("HDMI");
    case EqOutputKind::other: break;
    }
    return QStringLiteral("Output");
}

EqTokens::EqTokens(QObject* parent) : QObject(parent) { FxFonts::ensureLoaded(); }

QFont EqTokens::font(double size, int weight, bool mono, double tracking) const {
    // Colour and line height stay at their defaults because a QFont carries neither.
    return eqText(size, std::nullopt, std::nullopt, mono, tracking, weight).font();
}

QVariant EqTokens::parseNumber(const QString& text, bool hz) const {
    const std::optional<double> value = parseEqNumber(text, hz);
    // The test is on the optional and not on the number, so a typed 0 is still returned as a
    // value.
    return value ? QVariant(*value) : QVariant();
}

bool EqTokens::desktopHighlight() const { return EqHighlightMode::desktop(); }

} // namespace app

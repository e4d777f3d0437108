#pragma once

#include "app/eq/eq_output.h"
#include "app/theme/fx_text_style.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace app {

// The colours of the equalizer's views. The first group carries a meaning and is used for
// nothing else; the second holds the surfaces and lines, which carry none.
struct EqColors {
    QColor lime;         // what is heard and what is on
    QColor violet;       // the accent: an open slot, the violet switch
    QColor lightViolet;  // the headphone correction, focus rings, slider fills, a manual preamp
    QColor paleViolet;   // a value that differs from its saved value, checks in menus
    QColor nearWhite;    // bright text and glyphs
    QColor dimGrey;      // glyphs and text at rest
    QColor mutedGrey;    // captions, off and disabled states
    QColor inactiveGrey; // a total curve that is not heard, gain labels, the "Off" dot
    QColor presetGrey;   // the preset's curve
    QColor darkGrey;     // a switched-off correction or band
    QColor red;          // clipping, a muted output
    QColor green;        // a band that is on, sound reaching the output
    QColor orange;       // the "Modified" mark
    QColor amber;        // the preamp while the signal is limited

    QColor panel;      // the panel's surface
    QColor plot;       // the plot's background, and the fields on it
    QColor raised;     // a control's fill
    QColor raisedHigh; // a hovered or chosen control's fill
    QColor border;     // control borders
    QColor borderHigh; // hovered borders
    QColor minorGrid;
    QColor majorGrid;
    QColor zeroLine;
    QColor nearBlack;
    QColor violetDark; // the dark violet of accent pills and focused chips
    QColor violetEdge; // the muted violet border of accent pills

    static const EqColors& standard();
};

// The colour that marks band `index` everywhere: 31 hues 137.508 degrees apart, repeating.
QColor eqBandColour(int index);

// Scales of the plot: a logarithmic frequency axis from 20 Hz to 20 kHz over `width`, and a gain
// axis of ± `range` dB over `height`, with y growing downwards.
double eqX(double freq, double width);
// The frequency at x; confined to 20 Hz … 20 kHz.
double eqFreqAt(double x, double width);
// The drawn half-range of a scale: 1.5 dB beyond it.
double eqRange(int scale);
// The height of a gain; gains beyond three ranges are held there.
double eqY(double db, double range, double height);
// The gain at a height, not clamped.
double eqDbAt(double y, double range, double height);

// One decimal, halves away from zero.
double r1(double x);
// A gain as "+3.0", "−2.3" (U+2212) or "0.0".
QString fmtDb(double db);
// A frequency in whole hertz with "," between thousands.
QString fmtHz(double freq);
// A nominal band frequency as "31.5", "125", "1k" or "1.25k".
QString isoLabel(double freq);
// The frequency rounded to two significant figures, within 20 … 20,000 Hz.
double snapFreq(double freq);

// The one text style of the equalizer's views: Geist, or Geist Mono with tabular figures, at the
// nearest weight the fonts carry.
FxTextStyle eqText(double size, std::optional<QColor> colour = std::nullopt, std::optional<double> height = std::nullopt,
                   bool mono = false, double tracking = 0, int weight = 400);
// The small caption style.
FxTextStyle eqCaps();
// The display face of the panel's title.
FxTextStyle eqDisplay(double size);

// The path data (24-unit grid) of a glyph of the equalizer's views by name: "popOut", "popIn",
// "close", "undo", "redo", "reset", "chevronDown", "warning", "headphones", "speaker", "laptop",
// "earbuds", "monitor", "bypass"; empty for another name.
QString eqGlyph(const QString& name);
// The glyph and the text of an output's kind.
QString eqOutputGlyph(EqOutputKind kind);
QString eqOutputKindText(EqOutputKind kind);

// The tokens as QML sees them, as the singleton `Eq`.
class EqTokens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Eq)
    QML_SINGLETON
    Q_PROPERTY(QColor lime READ lime CONSTANT)
    Q_PROPERTY(QColor violet READ violet CONSTANT)
    Q_PROPERTY(QColor lightViolet READ lightViolet CONSTANT)
    Q_PROPERTY(QColor paleViolet READ paleViolet CONSTANT)
    Q_PROPERTY(QColor nearWhite READ nearWhite CONSTANT)
    Q_PROPERTY(QColor dimGrey READ dimGrey CONSTANT)
    Q_PROPERTY(QColor mutedGrey READ mutedGrey CONSTANT)
    Q_PROPERTY(QColor inactiveGrey READ inactiveGrey CONSTANT)
    Q_PROPERTY(QColor presetGrey READ presetGrey CONSTANT)
    Q_PROPERTY(QColor darkGrey READ darkGrey CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor plot READ plot CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor raisedHigh READ raisedHigh CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor borderHigh READ borderHigh CONSTANT)
    Q_PROPERTY(QColor nearBlack READ nearBlack CONSTANT)
    Q_PROPERTY(QColor violetDark READ violetDark CONSTANT)
    Q_PROPERTY(QColor violetEdge READ violetEdge CONSTANT)

public:
    explicit EqTokens(QObject* parent = nullptr);
    static EqTokens* create(QQmlEngine*, QJSEngine*) { return new EqTokens; }

    QColor lime() const { return c().lime; }
    QColor violet() const { return c().violet; }
    QColor lightViolet() const { return c().lightViolet; }
    QColor paleViolet() const { return c().paleViolet; }
    QColor nearWhite() const { return c().nearWhite; }
    QColor dimGrey() const { return c().dimGrey; }
    QColor mutedGrey() const { return c().mutedGrey; }
    QColor inactiveGrey() const { return c().inactiveGrey; }
    QColor presetGrey() const { return c().presetGrey; }
    QColor darkGrey() const { return c().darkGrey; }
    QColor red() const { return c().red; }
    QColor green() const { return c().green; }
    QColor orange() const { return c().orange; }
    QColor amber() const { return c().amber; }
    QColor panel() const { return c().panel; }
    QColor plot() const { return c().plot; }
    QColor raised() const { return c().raised; }
    QColor raisedHigh() const { return c().raisedHigh; }
    QColor border() const { return c().border; }
    QColor borderHigh() const { return c().borderHigh; }
    QColor nearBlack() const { return c().nearBlack; }
    QColor violetDark() const { return c().violetDark; }
    QColor violetEdge() const { return c().violetEdge; }

    Q_INVOKABLE QColor band(int index) const { return eqBandColour(index); }
    Q_INVOKABLE QString fmtDb(double db) const { return app::fmtDb(db); }
    Q_INVOKABLE QString fmtHz(double freq) const { return app::fmtHz(freq); }
    Q_INVOKABLE QString isoLabel(double freq) const { return app::isoLabel(freq); }
    Q_INVOKABLE double snapFreq(double freq) const { return app::snapFreq(freq); }
    Q_INVOKABLE QString glyph(const QString& name) const { return eqGlyph(name); }
    // The font of `eqText` at that size and declared weight.
    Q_INVOKABLE QFont font(double size, int weight = 400, bool mono = false, double tracking = 0) const;
    Q_INVOKABLE QFont displayFont(double size) const { return eqDisplay(size).font(); }
    // A typed number, or undefined when it does not read as one.
    Q_INVOKABLE QVariant parseNumber(const QString& text, bool hz = false) const;
    // The last input came from a mouse, a trackpad or the keyboard (or no input is known yet):
    // focus rings show.
    Q_INVOKABLE bool desktopHighlight() const;

private:
    static const EqColors& c() { return EqColors::standard(); }
};

} // namespace app

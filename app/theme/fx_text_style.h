#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <optional>

namespace app {

// One text style of the type scale: the family, the declared weight, the size and line height in
// logical pixels, the letter spacing in pixels and the colour, with the weight (and width) axis of
// the font face that draws it. The axis is fixed when the type scale builds the style: deriving a
// style by its size, colour or declared weight keeps the face, the line factor and the spacing.
struct FxTextStyle {
    Q_GADGET
    Q_PROPERTY(QString family MEMBER family CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    Q_PROPERTY(double size MEMBER size CONSTANT)
    Q_PROPERTY(double lineFactor MEMBER lineFactor CONSTANT)
    Q_PROPERTY(double lineHeight READ lineHeight CONSTANT)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing CONSTANT)
    Q_PROPERTY(QColor colour MEMBER colour CONSTANT)
    Q_PROPERTY(int wght MEMBER wght CONSTANT)
    Q_PROPERTY(int wdth READ wdthOrZero CONSTANT)
    Q_PROPERTY(bool tabularFigures MEMBER tabularFigures CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)

public:
    QString family;
    int weight = 400;
    double size = 14;
    double lineFactor = 1; // line height ÷ size
    double letterSpacing = 0; // pixels
    QColor colour;
    int wght = 400;
    std::optional<int> wdth;
    bool tabularFigures = false;

    // The line height in pixels at this size.
    double lineHeight() const { return size * lineFactor; }
    int wdthOrZero() const { return wdth.value_or(0); }

    // The font that draws the style: the face of the family whose weight is the style's weight axis.
    QFont font() const;

    Q_INVOKABLE app::FxTextStyle withSize(double pixels) const;
    Q_INVOKABLE app::FxTextStyle withColour(const QColor& value) const;
    Q_INVOKABLE app::FxTextStyle withWeight(int declared) const;

    bool operator==(const FxTextStyle&) const = default;
};

} // namespace app

Q_DECLARE_METATYPE(app::FxTextStyle)

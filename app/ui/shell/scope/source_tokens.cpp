/*
 * Builds font styles, glow shadows and source kind texts in shapes that QML can read. A call from
 * QML passes its colour through colourOf to one of the static builders, and FxThemeQml::styleMap
 * turns the finished style into a map. C++ code can call the builders directly and keep the
 * FxTextStyle. No state is kept between calls.
 */
#include "app/ui/shell/scope/source_tokens.h"

#include "app/theme/fx_colors.h"
#include "app/theme/fx_theme_qml.h"
#include "app/ui/shell/scope/source_kind.h"

namespace app {

FxTextStyle SourceTokens::uiStyle(double size, double line, std::optional<QColor> colour, int weight) {
    FxTextStyle style;
    style.family = QStringLiteral("Geist");
    style.weight = weight;
    style.wght = weight;
    style.size = size;
    // lineFactor is relative to the font size: a 16 px line at size 13 gives about 1.23. `size`
    // must therefore not be zero.
    style.lineFactor = line / size;
    style.colour = colour.value_or(FxColors::standard().text);
    return style;
}

FxTextStyle SourceTokens::monoStyle(std::optional<QColor> colour, double line) {
    FxTextStyle style;
    style.family = QStringLiteral("GeistMono");
    style.weight = 400;
    style.wght = 400;
    style.size = 11;
    style.lineFactor = line / 11;
    style.tabularFigures = true;
    style.colour = colour.value_or(FxColors::standard().sub);
    return style;
}

namespace {

// An unset QVariant, or one that cannot become a colour, yields an invalid QColor. It turns into
// nullopt here, so that uiStyle falls back to `text` and monoStyle to `sub`.
std::optional<QColor> colourOf(const QVariant& value) {
    const QColor colour = value.value<QColor>();
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

} // namespace

QVariantMap SourceTokens::ui(double size, double line, const QVariant& colour, int weight) const {
    return FxThemeQml::styleMap(uiStyle(size, line, colourOf(colour), weight));
}

QVariantMap SourceTokens::mono(const QVariant& colour, double line) const {
    return FxThemeQml::styleMap(monoStyle(colourOf(colour), line));
}

QVariantList SourceTokens::rowDotGlow(const QColor& colour) const {
    QColor near = colour, far = colour;
    // Out of 255, 179 is about 70 % for the tight shadow and 64 about 25 % for the wide, faint
    // one.
    near.setAlpha(179);
    far.setAlpha(64);
    return {QVariantMap{{QStringLiteral("color"), near}, {QStringLiteral("blur"), 6}, {QStringLiteral("spread"), 1}},
            QVariantMap{{QStringLiteral("color"), far}, {QStringLiteral("blur"), 14}, {QStringLiteral("spread"), 2}}};
}

QString SourceTokens::kindLabel(const QString& kind) const {
    const std::optional<SourceKind> named = sourceKindNamed(kind);
    // An unknown name and a known kind without a label both end as an empty string, so QML has one
    // case to test.
    return named ? sourceKindLabel(*named).value_or(QString()) : QString();
}

QString SourceTokens::kindMark(const QString& kind) const {
    const std::optional<SourceKind> named = sourceKindNamed(kind);
    return named ? sourceKindMark(*named).value_or(QString()) : QString();
}

bool SourceTokens::hasMark(const QString& key) const { return sourceMarkHas(key); }

QString SourceTokens::kindOf(const QString& sourceId) const { return sourceMarkKindOf(sourceId); }

} // namespace app

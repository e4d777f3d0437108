/*
 * Turns the C++ theme into values that QML can hold: styles, codec badges and material settings
 * leave as maps of named values, built anew on each call. styleMap and styleFrom form a round
 * trip, which lets derive take a map back from QML, change it as a FxTextStyle and hand out a new
 * map. A key renamed in one of the two has to be renamed in the other, since a missing key reads
 * as zero or empty without an error.
 */
#include "app/theme/fx_theme_qml.h"

#include "app/theme/fx_fonts.h"
#include "app/theme/fx_icon_set.h"
#include "app/theme/fx_page_transition.h"

#include <QMetaProperty>

namespace app {

FxThemeQml::FxThemeQml(QObject* parent) : QObject(parent), theme_(FxTheme::standard()) {
    // Done in the constructor, so that it comes before any style is read from this object.
    FxFonts::ensureLoaded();
}

QVariantMap FxThemeQml::styleMap(const FxTextStyle& style) {
    return {
        {QStringLiteral("font"), style.font()},
        {QStringLiteral("colour"), style.colour},
        {QStringLiteral("size"), style.size},
        {QStringLiteral("lineFactor"), style.lineFactor},
        {QStringLiteral("lineHeight"), style.lineHeight()},
        {QStringLiteral("letterSpacing"), style.letterSpacing},
        {QStringLiteral("family"), style.family},
        {QStringLiteral("weight"), style.weight},
        {QStringLiteral("wght"), style.wght},
        {QStringLiteral("wdth"), style.wdthOrZero()},
        {QStringLiteral("tabularFigures"), style.tabularFigures},
    };
}

// `font` and `lineHeight` are not read back: styleMap gets them by calling the style, so they
// follow from the other fields.
FxTextStyle FxThemeQml::styleFrom(const QVariantMap& map) {
    FxTextStyle style;
    style.family = map.value(QStringLiteral("family")).toString();
    style.weight = map.value(QStringLiteral("weight")).toInt();
    style.size = map.value(QStringLiteral("size")).toDouble();
    style.lineFactor = map.value(QStringLiteral("lineFactor")).toDouble();
    style.letterSpacing = map.value(QStringLiteral("letterSpacing")).toDouble();
    style.colour = map.value(QStringLiteral("colour")).value<QColor>();
    style.wght = map.value(QStringLiteral("wght")).toInt();
    // A width of 0 in the map means that none was set, so the optional stays empty and the round
    // trip keeps that state.
    if (const int wdth = map.value(QStringLiteral("wdth")).toInt(); wdth > 0) style.wdth = wdth;
    style.tabularFigures = map.value(QStringLiteral("tabularFigures")).toBool();
    return style;
}

QVariantMap FxThemeQml::material() const {
    const FxMaterialTheme m = theme_.toMaterial();
    QVariantMap map;
    const QMetaObject& meta = FxMaterialTheme::staticMetaObject;
    // Starting at propertyOffset leaves out inherited properties. A property added to
    // FxMaterialTheme reaches QML with no change here, while the members inserted after the loop
    // are named by hand.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        map.insert(QString::fromLatin1(property.name()), property.readOnGadget(&m));
    }
    map.insert(QStringLiteral("tooltipWaitMs"), m.tooltipWaitMs);
    map.insert(QStringLiteral("iconSize"), m.iconSize);
    map.insert(QStringLiteral("iconColour"), m.iconColour);
    return map;
}

QStringList FxThemeQml::iconNames() const {
    return FxIconSet::names();
}

QVariantMap FxThemeQml::monoAt(double size, const QVariant& colour, int weight) const {
    const QColor value = colour.value<QColor>();
    return styleMap(theme_.monoAt(size, value.isValid() ? std::optional<QColor>(value) : std::nullopt, weight));
}

QVariantMap FxThemeQml::derive(const QVariantMap& style, double size, const QVariant& colour, int weight) const {
    FxTextStyle derived = styleFrom(style);
    // Zero or less keeps the size, and the weight below follows the same rule: derive(style, 0,
    // undefined, 700) asks for a new weight alone.
    if (size > 0) derived = derived.withSize(size);
    if (const QColor value = colour.value<QColor>(); value.isValid()) derived = derived.withColour(value);
    if (weight > 0) derived = derived.withWeight(weight);
    return styleMap(derived);
}

QVariantMap FxThemeQml::cap(const QString& codec) const {
    const CodecFamily family = codecFamilyOf(codec);
    const FxColors& c = theme_.colors();
    return {
        {QStringLiteral("family"), toString(family)},
        {QStringLiteral("fill"), c.cap(family).fill},
        {QStringLiteral("ink"), c.cap(family).ink},
        {QStringLiteral("hiRes"), c.hiResOf(family)},
        {QStringLiteral("hiResWash"), c.hiResWashOf(family)},
    };
}

double FxThemeQml::enterOpacity(double own) const { return FxPageTransition::enterOpacity(own); }
double FxThemeQml::enterOffset(double own) const { return FxPageTransition::enterOffset(own); }
double FxThemeQml::coveredScale(double covering) const { return FxPageTransition::coveredScale(covering); }
double FxThemeQml::veilOpacity(double covering) const { return FxPageTransition::veilOpacity(covering); }

} // namespace app

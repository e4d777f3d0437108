/*
 * Hands the kit's colours, text styles and layout rules to QML as plain values and maps. The calls
 * turn QML's strings, maps and lists into the kit's own types, ask the free functions of kit_style
 * and kit_rules, and pack a struct they get back into a map under fixed keys. No rule is decided
 * here beyond the defaults for arguments that are left out or not recognised.
 */
#include "app/ui/settings/kit/kit_qml.h"

#include "app/theme/fx_fonts.h"
#include "app/theme/fx_theme_qml.h"
#include "app/ui/settings/kit/kit_rules.h"
#include "app/ui/settings/kit/kit_style.h"

namespace app {

// The fonts are asked for before QML can read a style or measure a text through this object.
KitQml::KitQml(QObject* parent) : QObject(parent) { FxFonts::ensureLoaded(); }

QColor KitQml::text() const { return kit::text; }
QColor KitQml::desc() const { return kit::desc; }
QColor KitQml::dim() const { return kit::dim; }
QColor KitQml::placeholder() const { return kit::placeholder; }
QColor KitQml::accent() const { return kit::accent; }
QColor KitQml::lightAccent() const { return kit::lightAccent; }
QColor KitQml::paleAccent() const { return kit::paleAccent; }
QColor KitQml::field() const { return kit::field; }
QColor KitQml::fieldBorder() const { return kit::fieldBorder; }
QColor KitQml::fieldBorderHover() const { return kit::fieldBorderHover; }
QVariantMap KitQml::descStyle() const { return FxThemeQml::styleMap(kitDesc()); }

// An empty map gives size 13, weight 400, no tracking, the kit's text colour and a line factor of
// 1.2.
QVariantMap KitQml::style(const QVariantMap& args) const {
    KitStyleArgs a;
    a.size = args.value(QStringLiteral("size"), 13).toDouble();
    // Colour and height stay unset when the key is missing or null, so that kitStyle picks its own
    // default. Read without this check, a missing height would become a line factor of 0.
    if (const QVariant colour = args.value(QStringLiteral("color")); colour.isValid() && !colour.isNull())
        a.color = colour.value<QColor>();
    if (const QVariant height = args.value(QStringLiteral("height")); height.isValid() && !height.isNull())
        a.height = height.toDouble();
    a.mono = args.value(QStringLiteral("mono")).toBool();
    a.tabular = args.value(QStringLiteral("tabular")).toBool();
    a.tracking = args.value(QStringLiteral("tracking"), 0).toDouble();
    a.weight = args.value(QStringLiteral("weight"), 400).toInt();
    return FxThemeQml::styleMap(kitStyle(a));
}

// A name that is no KitTone gives the neutral colours instead of an error.
QVariantMap KitQml::tone(const QString& tone) const {
    const KitToneColours c = kitToneColours(enumFromString<KitTone>(tone).value_or(KitTone::neutral));
    return {{QStringLiteral("statusFill"), c.statusFill}, {QStringLiteral("statusBorder"), c.statusBorder},
            {QStringLiteral("statusText"), c.statusText}, {QStringLiteral("statusDot"), c.statusDot},
            {QStringLiteral("badgeFill"), c.badgeFill},   {QStringLiteral("badgeText"), c.badgeText}};
}

// An unknown density is laid out as normal.
QVariantMap KitQml::rowInsets(const QString& density, bool alignToWell) const {
    const KitRowInsets i = kitRowInsets(enumFromString<KitDensity>(density).value_or(KitDensity::normal), alignToWell);
    return {{QStringLiteral("left"), i.left},
            {QStringLiteral("right"), i.right},
            {QStringLiteral("vertical"), i.vertical},
            {QStringLiteral("minHeight"), i.minHeight}};
}

// An unknown kind looks like a secondary button.
QVariantMap KitQml::buttonLook(const QString& kind, bool hovered) const {
    const KitButtonLook look =
        kitButtonLook(enumFromString<KitButtonKind>(kind).value_or(KitButtonKind::secondary), hovered);
    return {{QStringLiteral("fill"), look.fill}, {QStringLiteral("border"), look.border}, {QStringLiteral("text"), look.text}};
}

double KitQml::textWidth(const QString& text, const QVariantMap& style) const {
    return kitRules::textWidth(text, FxThemeQml::styleFrom(style));
}

double KitQml::segWidth(const QStringList& labels, const QVariantList& icons) const {
    QList<bool> hasIcon;
    // Only whether an icon is named counts, not which one: an empty string followed by a name
    // gives false, true. The list may be shorter than the labels; segWidth takes a missing entry
    // as no icon.
    for (const QVariant& icon : icons) hasIcon.append(!icon.toString().isEmpty());
    return kitRules::segWidthOf(labels, hasIcon);
}

QVariantMap KitQml::rowPlacement(double width, bool hasControl, double controlWidth, bool resetSlot, bool stacked,
                                 bool hasNarrow) const {
    // A width of -1 becomes nullopt, while 0 is passed on as a width that was given.
    const kitRules::RowPlacement p = kitRules::rowPlacement(
        width, hasControl, controlWidth < 0 ? std::nullopt : std::optional<double>(controlWidth), resetSlot, stacked,
        hasNarrow);
    return {{QStringLiteral("stacked"), p.stacked}, {QStringLiteral("narrow"), p.narrow}};
}

int KitQml::cardColumns(double width, double minWidth, double gap, int count) const {
    return kitRules::cardColumns(width, minWidth, gap, count);
}

double KitQml::dialogTop(double screenHeight) const { return kitRules::dialogTop(screenHeight); }

} // namespace app

/*
 * Carries calls from QML to the C++ rules and turns the answers into types QML can read. Looks
 * become maps through one template, sides travel as names and credits arrive as lists of maps. The
 * object holds no state of its own, so each answer depends on the arguments and the rule behind
 * it.
 */
#include "app/ui/fx/controls/fx_kit.h"

#include "app/ui/fx/text/balanced_text.h"
#include "app/ui/fx/text/credit_links_text.h"
#include "app/ui/fx/controls/fx_control_looks.h"
#include "app/ui/fx/text/fx_key_caps.h"
#include "app/ui/fx/controls/hit_reach.h"
#include "app/ui/fx/controls/now_playing_bars_motion.h"
#include "app/ui/fx/pages/scroll_shade.h"
#include "app/ui/fx/menus/tip_layout.h"

#include <QMetaProperty>
#include <QtMath>

namespace app {

namespace {

// Copies a gadget's properties into a map through its meta object. The keys are the Q_PROPERTY
// names, so renaming a property renames the key QML reads, and a field without a Q_PROPERTY does
// not reach QML. Counting from propertyOffset leaves out properties of a base gadget.
template <typename Gadget>
QVariantMap mapOf(const Gadget& gadget) {
    QVariantMap map;
    const QMetaObject& meta = Gadget::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        map.insert(QString::fromLatin1(property.name()), property.readOnGadget(&gadget));
    }
    return map;
}

// The match is exact and case sensitive; an unknown or empty name means bottom.
TipSide::Value sideOf(const QString& name) {
    if (name == QLatin1String("top")) return TipSide::top;
    if (name == QLatin1String("left")) return TipSide::left;
    if (name == QLatin1String("right")) return TipSide::right;
    return TipSide::bottom;
}

QString nameOf(TipSide::Value side) {
    switch (side) {
    case TipSide::top: return QStringLiteral("top");
    case TipSide::left: return QStringLiteral("left");
    case TipSide::right: return QStringLiteral("right");
    // Bottom leaves the switch and shares the return below, which also answers for a value outside
    // the enum.
    case TipSide::bottom: break;
    }
    return QStringLiteral("bottom");
}

// An item that is not a map still gives an entry, with an empty name, so the entries keep the
// positions they have in the caller's list.
QList<CreditEntry> entriesOf(const QVariantList& list) {
    QList<CreditEntry> entries;
    for (const QVariant& item : list) {
        const QVariantMap map = item.toMap();
        CreditEntry entry{map.value(QStringLiteral("name")).toString(), std::nullopt};
        // A missing or null role leaves the entry without one, while an empty string counts as a
        // role that is set.
        if (const QVariant role = map.value(QStringLiteral("role")); role.isValid() && !role.isNull())
            entry.role = role.toString();
        entries << entry;
    }
    return entries;
}

} // namespace

FxKit::FxKit(QObject* parent) : QObject(parent) {}

QStringList FxKit::keyCaps(const QString& combination) const {
    return fxKeyCaps(combination);
}

QVariantMap FxKit::pillLook(bool filled, bool hovered, bool enabled, bool hasIcon, bool compact) const {
    return mapOf(FxPillLook::of(filled, hovered, enabled, hasIcon, compact));
}

QVariantMap FxKit::iconButtonLook(bool outlined, bool filled, bool active, bool hovered, bool enabled,
                                  const QVariant& colour, double iconSize, bool emptyIcon, bool hasBadge) const {
    // The colour comes as a QVariant so that QML can pass undefined or null: the conversion then
    // yields an invalid QColor, which the look takes as no colour given.
    return mapOf(FxIconButtonLook::of(outlined, filled, active, hovered, enabled, colour.value<QColor>(), iconSize,
                                      emptyIcon, hasBadge));
}

QVariantMap FxKit::checkBoxLook(bool checked, bool mixed, double size) const {
    return mapOf(FxCheckBoxLook::of(checked, mixed, size));
}

QVariantMap FxKit::chipLook(bool selected, bool dashed, bool hasDotOrLeading, bool hasTrailing) const {
    return mapOf(FxChipLook::of(selected, dashed, hasDotOrLeading, hasTrailing));
}

QVariantList FxKit::barHeights(double value, double glyphHeight, bool playing) const {
    const auto heights = NowPlayingBarsMotion::heights(value, glyphHeight, playing);
    return {heights[0], heights[1], heights[2]};
}

double FxKit::pinAngle(double value) const {
    // The rule works in radians and QML's rotation in degrees: the unpinned value 0 gives about
    // 45, the pinned value 1 gives 0.
    return qRadiansToDegrees(PinMotion::angle(value));
}

double FxKit::pinScale(double value) const {
    return PinMotion::scale(value);
}

double FxKit::pinOffset(double value) const {
    return PinMotion::offset(value);
}

double FxKit::balancedWidth(const QString& text, const QFont& font, double available) const {
    return BalancedText::width(text, font, available);
}

QVariantMap FxKit::tipPlacement(const QRectF& anchor, const QString& side, const QSizeF& overlay,
                                const QSizeF& card) const {
    const TipPlacement placement = placeTip(anchor, sideOf(side), overlay, card);
    // The side is the one the placement reports, not the one asked for, so the caller should draw
    // from this answer.
    return {{QStringLiteral("x"), placement.position.x()},
            {QStringLiteral("y"), placement.position.y()},
            {QStringLiteral("width"), placement.size.width()},
            {QStringLiteral("height"), placement.size.height()},
            {QStringLiteral("side"), nameOf(placement.side)}};
}

QString FxKit::creditText(const QVariantList& entries, bool tappable, const QVariant& roleColour) const {
    // An undefined or null role colour arrives at the text rule as an invalid QColor.
    return creditLinksText(entriesOf(entries), tappable, roleColour.value<QColor>());
}

QString FxKit::creditPlain(const QVariantList& entries) const {
    return creditLinksPlain(entriesOf(entries));
}

int FxKit::creditIndex(const QString& link) const {
    return creditLinkIndex(link);
}

QVariant FxKit::reached(const QPointF& point, const QSizeF& box, double left, double top, double right,
                        double bottom) const {
    const auto at = reachedPoint(point, box, QMarginsF(left, top, right, bottom));
    // An empty QVariant becomes undefined in QML, which keeps a miss apart from a hit at (0, 0).
    return at ? QVariant(*at) : QVariant();
}

double FxKit::shadeStrength(double scrolledPast) const {
    return ScrollShade::strength(scrolledPast);
}

double FxKit::shadeTopOpacity(double strength) const {
    // Hands on the second member of the first stop; the other stops are not passed to QML.
    return ScrollShade::stops(strength)[0].second;
}

} // namespace app

#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace app {

// The rules of the small controls as QML sees them, as the singleton `FxKit`: each call hands a
// QML component what one C++ rule decides (looks in a state, key caps, bar heights, the pin's
// motion, balanced widths, the tip's place, credit texts, hit reach, the scroll shade).
class FxKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FxKit(QObject* parent = nullptr);
    static FxKit* create(QQmlEngine*, QJSEngine*) { return new FxKit; }

    Q_INVOKABLE QStringList keyCaps(const QString& combination) const;
    Q_INVOKABLE QVariantMap pillLook(bool filled, bool hovered, bool enabled, bool hasIcon, bool compact) const;
    Q_INVOKABLE QVariantMap iconButtonLook(bool outlined, bool filled, bool active, bool hovered, bool enabled,
                                           const QVariant& colour, double iconSize, bool emptyIcon,
                                           bool hasBadge) const;
    Q_INVOKABLE QVariantMap checkBoxLook(bool checked, bool mixed, double size) const;
    Q_INVOKABLE QVariantMap chipLook(bool selected, bool dashed, bool hasDotOrLeading, bool hasTrailing) const;

    Q_INVOKABLE QVariantList barHeights(double value, double glyphHeight, bool playing) const;
    Q_INVOKABLE double pinAngle(double value) const; // degrees, for QML's rotation
    Q_INVOKABLE double pinScale(double value) const;
    Q_INVOKABLE double pinOffset(double value) const;

    Q_INVOKABLE double balancedWidth(const QString& text, const QFont& font, double available) const;
    // x, y, width, height and the side ("top", "bottom", "left", "right") of a tip card.
    Q_INVOKABLE QVariantMap tipPlacement(const QRectF& anchor, const QString& side, const QSizeF& overlay,
                                         const QSizeF& card) const;

    // entries: a list of maps with "name" and optional "role".
    Q_INVOKABLE QString creditText(const QVariantList& entries, bool tappable, const QVariant& roleColour) const;
    Q_INVOKABLE QString creditPlain(const QVariantList& entries) const;
    Q_INVOKABLE int creditIndex(const QString& link) const;

    // The point a press reaches inside the box, or undefined.
    Q_INVOKABLE QVariant reached(const QPointF& point, const QSizeF& box, double left, double top, double right,
                                 double bottom) const;
    Q_INVOKABLE double shadeStrength(double scrolledPast) const;
    Q_INVOKABLE double shadeTopOpacity(double strength) const;
};

} // namespace app

#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// The lights of a push key: what it glows in, what it sheds on its neighbours and the colour of
// its face. A colour that is not valid stands for none.
struct EqKeyLight {
    bool latched = false;
    QColor lit;  // the glow while latched
    QColor tint; // the faint colour while not latched
};

// The light that position `at` of a row sheds: a latched key's own `lit` colour, a tinted key's
// tint at 40 % opacity, else none (also outside the row).
QColor eqLitAt(const QList<EqKeyLight>& row, int at);
// The face colour of a cap: lit (lime when the key gives none) mixed 35 % towards white while
// latched; a tinted cap's grey mixed 55 % towards the tint; near-white hovered, dim grey at rest.
QColor eqCapFace(const EqKeyLight& key, bool hovered);
// The face colour of a key of a joined group: `lit` while latched with one, else near-white
// hovered and dim grey at rest.
QColor eqGroupKeyFace(const EqKeyLight& key, bool hovered);
// `from` moved `amount` (0 … 1) of the way towards `to`, alpha included.
QColor eqMix(const QColor& from, const QColor& to, double amount);

// The same rules for QML, as the singleton `EqKeyLights`; a key is `{ latched, lit, tint }`.
class EqKeyLights : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // Undefined for none.
    Q_INVOKABLE QVariant litAt(const QVariantList& keys, int at) const;
    Q_INVOKABLE QColor capFace(const QVariant& key, bool hovered) const;
    Q_INVOKABLE QColor groupKeyFace(const QVariant& key, bool hovered) const;

    static EqKeyLight keyOf(const QVariant& key);
};

} // namespace app

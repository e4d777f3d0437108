/*
 * Works out the colours of push keys from their latched state, glow and tint. The free functions
 * hold the rules; the QML singleton turns each loose key map into an EqKeyLight through keyOf and
 * passes it on. An invalid QColor means no colour throughout.
 */
#include "app/eq/ui/kit/eq_key_lights.h"

#include "app/eq/ui/eq_tokens.h"

#include <QVariantMap>

namespace app {
namespace {

// Undefined and null give an invalid colour. A value that does not convert directly is tried once
// more as a colour name or hex text.
QColor keyColourOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    QColor colour = value.value<QColor>();
    if (!colour.isValid() && value.canConvert<QString>()) colour = QColor(value.toString());
    return colour;
}

} // namespace

// Each channel moves on its own: red 0.2 mixed 0.35 towards white gives 0.2 + 0.8 × 0.35 = 0.48.
QColor eqMix(const QColor& from, const QColor& to, double amount) {
    const auto lerp = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
                            float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

QColor eqLitAt(const QList<EqKeyLight>& row, int at) {
    if (at < 0 || at >= row.size()) return {};
    const EqKeyLight& key = row[at];
    // A latched key without a glow sheds nothing; it does not fall back to its tint.
    if (key.latched) return key.lit;
    if (key.tint.isValid()) {
        QColor faint = key.tint;
        // Scales the tint's own alpha, so a tint at 0.5 ends at 0.2.
        faint.setAlphaF(key.tint.alphaF() * 0.4f);
        return faint;
    }
    return {};
}

QColor eqCapFace(const EqKeyLight& key, bool hovered) {
    const EqColors& c = EqColors::standard();
    if (key.latched) return eqMix(key.lit.isValid() ? key.lit : c.lime, Qt::white, 0.35);
    const QColor rest = hovered ? c.nearWhite : c.dimGrey;
    return key.tint.isValid() ? eqMix(rest, key.tint, 0.55) : rest;
}

QColor eqGroupKeyFace(const EqKeyLight& key, bool hovered) {
    const EqColors& c = EqColors::standard();
    // A latched key without a glow looks like an unlatched one here, whereas eqCapFace turns it
    // lime.
    if (key.latched && key.lit.isValid()) return key.lit;
    return hovered ? c.nearWhite : c.dimGrey;
}

EqKeyLight EqKeyLights::keyOf(const QVariant& key) {
    // A value that is no map yields an empty one, hence an unlatched key without colours.
    const QVariantMap fields = key.toMap();
    return EqKeyLight{fields.value(QStringLiteral("latched")).toBool(), keyColourOf(fields.value(QStringLiteral("lit"))),
                      keyColourOf(fields.value(QStringLiteral("tint")))};
}

QVariant EqKeyLights::litAt(const QVariantList& keys, int at) const {
    QList<EqKeyLight> row;
    for (const QVariant& key : keys) row << keyOf(key);
    const QColor light = eqLitAt(row, at);
    return light.isValid() ? QVariant(light) : QVariant();
}

QColor EqKeyLights::capFace(const QVariant& key, bool hovered) const { return eqCapFace(keyOf(key), hovered); }

QColor EqKeyLights::groupKeyFace(const QVariant& key, bool hovered) const { return eqGroupKeyFace(keyOf(key), hovered); }

} // namespace app

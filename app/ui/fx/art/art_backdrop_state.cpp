/*
 * Connects QML to the palette lookup and to the functions that pack shader uniforms. A new artwork
 * address drops the old palette at once, starts an asynchronous lookup and accepts the answer only
 * if that address is still the latest one asked for. The second class is nearly stateless: it
 * converts uniform arrays to lists, and its record of loaded programs is shared by the whole
 * process.
 */
#include "app/ui/fx/art/art_backdrop_state.h"

#include "app/ui/fx/art/art_palette.h"
#include "app/ui/fx/art/backdrop_uniforms.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace app {

namespace {

// Widens each float to double and keeps the order, so a list index equals the uniform's index in
// the array.
template <size_t N>
QVariantList listOf(const std::array<float, N>& values) {
    QVariantList list;
    list.reserve(qsizetype(N));
    for (float value : values) list << double(value);
    return list;
}

} // namespace

ArtBackdropState::ArtBackdropState(QObject* parent) : QObject(parent) {}

void ArtBackdropState::setUri(const QUrl& uri) {
    if (uri_ == uri) return;
    uri_ = uri;
    emit uriChanged();
    const QString text = uri.toString();
    if (text == asked_) return;
    // Recorded even for an empty address, so a palette still on its way for the previous artwork
    // no longer matches and is dropped.
    asked_ = text;
    // Cleared before the lookup, so hasPalette is false in the meantime and the old colours are
    // not shown with the new artwork.
    if (!palette_.isEmpty()) {
        palette_.clear();
        emit paletteChanged();
    }
    if (uri.isEmpty()) return;
    QPointer<ArtBackdropState> self(this);
    // The continuation runs in the application's thread: a backdrop that went before its palette
    // arrived must not be the continuation's context (Qt asserts on a context that has gone).
    ArtPalette::of(uri).then(QCoreApplication::instance(), [self, text](const QList<QColor>& palette) {
        // A palette that arrives for an artwork no longer shown is dropped.
        if (!self || self->asked_ != text || palette.isEmpty()) return;
        self->palette_ = palette;
        emit self->paletteChanged();
    });
}

QVariantList ArtBackdropState::paletteList() const {
    QVariantList list;
    for (const QColor& colour : palette_) list << colour;
    return list;
}

QVariantList ArtBackdropState::uniforms(double width, double height, double time, double strength) const {
    if (palette_.isEmpty()) return {};
    return listOf(grainientUniforms(width, height, time, strength, palette_));
}

namespace {
// Function-local, so every FxBackdrops instance sees the same list.
QStringList& programs() {
    static QStringList loaded; // UI thread only, for the process
    return loaded;
}
} // namespace

QStringList FxBackdrops::loadedPrograms() const { return programs(); }

void FxBackdrops::programLoaded(const QString& name) {
    if (programs().contains(name)) return;
    programs() << name;
    emit loadedProgramsChanged();
}

QVariantList FxBackdrops::prismUniforms(double width, double height, double time, double age) const {
    // The qualifier is needed: a plain prismUniforms would find this member, which takes the same
    // arguments, and recurse.
    return listOf(app::prismUniforms(width, height, time, age));
}

double FxBackdrops::prismStep(double elapsed) const {
    return std::clamp(elapsed, 0.001, 0.05);
}

double FxBackdrops::uncovered(double covering) const {
    return uncoveredStrength(covering);
}

QVariantList FxBackdrops::warmSkyUniforms(double width, double height) const {
    GalaxySky sky;
    // A reveal of 1 puts the fade-in factor at its full value; a fresh sky would otherwise start
    // hidden.
    sky.reveal = 1;
    return listOf(sky.uniforms(width, height, 1));
}

QVariantList FxBackdrops::warmArtUniforms(double width, double height) const {
    // Fixed colours let the gradient be drawn before any artwork's palette exists.
    const QList<QColor> colours{QColor::fromRgba(0xFF402060), QColor::fromRgba(0xFF8040A0), QColor::fromRgba(0xFFC080E0)};
    return listOf(grainientUniforms(width, height, 0, 1, colours));
}

} // namespace app

/*
 * Builds the app's palette once, on the first call of standard(), and answers the badge colours of
 * a codec family from it. The hi-res lookups go through cap() and fall back to the palette's lime
 * colours when the family has none of its own.
 */
#include "app/theme/fx_colors.h"

namespace app {

namespace {

QColor argb(QRgb value) {
    // fromRgba keeps the alpha byte, which QColor's QRgb constructor ignores: 0x1A in limeWash is
    // 26 of 255, about 10 % opaque.
    return QColor::fromRgba(value);
}

FxColors makeStandard() {
    FxColors c;
    c.surface = argb(0xFF0F0E12);
    c.base = argb(0xFF0B0A0E);
    c.panel = argb(0xFF16151A);
    c.raised = argb(0xFF1D1C22);
    c.raisedHigh = argb(0xFF28262E);
    c.divider = argb(0xFF24222A);
    c.line = argb(0xFF35333C);
    c.text = argb(0xFFEFEDF3);
    c.sub = argb(0xFFA9A6B1);
    c.dim = argb(0xFF8C8995);
    c.accent = argb(0xFF7C4DFF);
    c.onAccent = argb(0xFFFFFFFF);
    c.accentSoft = argb(0xFFA68BFF);
    c.rose = argb(0xFFF37296);
    c.lime = argb(0xFFEFFF3D);
    c.limeWash = argb(0x1AEFFF3D);
    // Copied from lime, which must therefore be set first.
    c.limeText = c.lime;
    c.onLime = argb(0xFF0B0614);
    c.limeEdge = c.lime;
    c.warn = argb(0xFFFFB199);
    c.danger = argb(0xFFFF6B6B);
    c.shadow = argb(0x99000000);
    const QColor ink = argb(0xFF0B0614);
    // Each CodecFamily needs an entry, because cap() relies on it. Empty braces leave the optional
    // hi-res colours unset; only flac sets them.
    c.caps = {
        {CodecFamily::flac, {argb(0xFF4FD6C0), ink, argb(0xFF4FD6C0), argb(0x1A4FD6C0)}},
        {CodecFamily::alac, {argb(0xFF7DB7FF), ink, {}, {}}},
        {CodecFamily::pcm, {argb(0xFFDCC8A0), ink, {}, {}}},
        {CodecFamily::dsd, {argb(0xFFF49BC6), ink, {}, {}}},
        {CodecFamily::mp3, {argb(0xFFFFA35C), ink, {}, {}}},
        {CodecFamily::aac, {argb(0xFFFF7A73), ink, {}, {}}},
        {CodecFamily::ogg, {argb(0xFF8FD687), ink, {}, {}}},
        {CodecFamily::other, {argb(0xFFA9A6B1), ink, {}, {}}},
    };
    return c;
}

} // namespace

const FxColors& FxColors::standard() {
    static const FxColors colours = makeStandard();
    return colours;
}

const FxCap& FxColors::cap(CodecFamily family) const {
    // Throws std::out_of_range for a family without an entry.
    return caps.at(family);
}

QColor FxColors::hiResOf(CodecFamily family) const {
    // flac gives its own 0xFF4FD6C0, alac the lime 0xFFEFFF3D.
    return cap(family).hiRes.value_or(lime);
}

QColor FxColors::hiResWashOf(CodecFamily family) const {
    return cap(family).hiResWash.value_or(limeWash);
}

} // namespace app

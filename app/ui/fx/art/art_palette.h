#pragma once

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QUrl>

namespace app {

// The palette of the picture's RGBA bytes (4 bytes a pixel, rows in order): at most five opaque
// colours as ARGB, darkest first. Pixels whose alpha is below 128 are skipped; no such pixel left
// gives the empty list.
QList<QRgb> quantisePalette(const QByteArray& rgba);

// A picture resized to exactly 48 x 48 (its aspect ratio not kept), each target pixel the
// area-weighted average of the source pixels it covers, as straight (not premultiplied) RGBA bytes.
QByteArray areaAverage48(const QImage& picture);

// The palette of an encoded picture (any format the image decoder reads); an undecodable one
// gives the empty list. Runs on a worker: it touches nothing shared.
QList<QRgb> paletteFromEncoded(const QByteArray& bytes);

// The dominant colours of artworks, computed once per artwork address for the life of the
// process, on a worker, and shared by every caller. UI thread only.
class ArtPalette {
public:
    // Never fails: a missing, unreadable or undecodable artwork gives the empty palette, which
    // stays cached like any other.
    static QFuture<QList<QColor>> of(const QUrl& uri);
};

} // namespace app

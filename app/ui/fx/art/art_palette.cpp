/*
 * Finds up to five dominant colours of an artwork and caches the result as a future per address.
 * The bytes come from a local file or a fetch, then a worker decodes them, shrinks the picture to
 * 48 x 48 and groups its pixels into coarse colour buckets. The buckets are ranked by size and
 * saturation, and near duplicates of better ones are left out. The finished list returns to the UI
 * thread, which fulfils the promise behind the cached future. Failures travel the same path as an
 * empty list, so waiting callers still get a result.
 */
#include "app/ui/fx/art/art_palette.h"

#include "app/ui/fx/art/fx_art_images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPromise>
#include <QtConcurrent>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace app {

namespace {

constexpr int paletteSide = 48;
constexpr int maxColours = 5;
constexpr int closeSquared = 1600; // colours closer than 40 count as one

// Maps 0..255 to six levels, 0..5: 42 gives 252 / 256 = 0, 43 gives 1 and 255 gives 5.
int levelOf(int byte) { return 6 * byte / 256; }

double lumaOf(QRgb colour) { return 0.299 * qRed(colour) + 0.587 * qGreen(colour) + 0.114 * qBlue(colour); }

// Sums of the channel values of the pixels in one cell of the colour cube. mean() divides by
// count, so it must not be called on an empty bucket.
struct Bucket {
    qint64 count = 0;
    qint64 red = 0;
    qint64 green = 0;
    qint64 blue = 0;
    double score = 0;
    QRgb mean() const { return qRgb(int(red / count), int(green / count), int(blue / count)); }
};

// Pixel count weighted by saturation: a pure red bucket scores 2.0 per pixel, a mid grey 0.4, so
// red wins with over a fifth of the grey's pixels. Nearly black or white buckets keep a quarter of
// their score; pure black gets 0.1 per pixel. The bucket must not be empty.
double scoreOf(const Bucket& bucket) {
    const double n = double(bucket.count);
    const double r = bucket.red / n;
    const double g = bucket.green / n;
    const double b = bucket.blue / n;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double saturation = high == 0 ? 0 : (high - low) / high;
    const double luma = (0.299 * bucket.red + 0.587 * bucket.green + 0.114 * bucket.blue) / n / 255;
    const double weight = (luma < 0.08 || luma > 0.95) ? 0.25 : 1.0;
    return n * (1.6 * saturation + 0.4) * weight;
}

int distanceSquared(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

QHash<QString, QFuture<QList<QColor>>>& cache() {
    static QHash<QString, QFuture<QList<QColor>>> made; // UI thread only; kept for the process
    return made;
}

QList<QColor> coloursOf(const QList<QRgb>& values) {
    QList<QColor> colours;
    for (QRgb value : values) colours << QColor::fromRgba(value);
    return colours;
}

// The promise is shared because QPromise can only be moved, while the callbacks holding it must be
// copyable or outlive this call. Each branch adds one result and then finishes, which is what
// releases the waiting callers.
void computeFrom(std::shared_ptr<QPromise<QList<QColor>>> promise, QByteArray bytes) {
    if (bytes.isEmpty()) {
        promise->addResult(QList<QColor>());
        promise->finish();
        return;
    }
    QFuture<QList<QRgb>> work = QtConcurrent::run([bytes] {
        // An exception leaving the worker would skip the continuation below, and the promise would
        // never get its result.
        try {
            return paletteFromEncoded(bytes);
        } catch (...) {
            return QList<QRgb>();
        }
    });
    // The worker's integers come back to the UI thread, which turns them into colours.
    work.then(qApp, [promise](QList<QRgb> values) {
            promise->addResult(coloursOf(values));
            promise->finish();
        });
}

} // namespace

QList<QRgb> quantisePalette(const QByteArray& rgba) {
    std::array<Bucket, 216> buckets{};
    const auto* bytes = reinterpret_cast<const uchar*>(rgba.constData());
    const qsizetype pixels = rgba.size() / 4;
    for (qsizetype i = 0; i < pixels; ++i) {
        const uchar* p = bytes + 4 * i;
        if (p[3] < 128) continue;
        // The three levels form a base-6 index, at most 36 * 5 + 6 * 5 + 5 = 215, which fits the
        // 216 buckets.
        Bucket& bucket = buckets[size_t(36 * levelOf(p[0]) + 6 * levelOf(p[1]) + levelOf(p[2]))];
        ++bucket.count;
        bucket.red += p[0];
        bucket.green += p[1];
        bucket.blue += p[2];
    }
    std::vector<Bucket> used;
    for (Bucket& bucket : buckets) {
        if (bucket.count == 0) continue;
        bucket.score = scoreOf(bucket);
        used.push_back(bucket);
    }
    // Stable, so buckets of equal score keep their index order and the same picture gives the same
    // palette.
    std::stable_sort(used.begin(), used.end(), [](const Bucket& a, const Bucket& b) { return a.score > b.score; });
    QList<QRgb> chosen;
    for (const Bucket& bucket : used) {
        if (chosen.size() >= maxColours) break;
        const QRgb mean = bucket.mean();
        // Neighbouring buckets can hold almost the same colour on either side of a level's edge.
        // The lower-scoring one is dropped, not merged. A difference of exactly 40 in one channel
        // gives 1600 and is kept.
        const bool close = std::any_of(chosen.begin(), chosen.end(),
                                       [&](QRgb other) { return distanceSquared(mean, other) < closeSquared; });
        if (!close) chosen << mean;
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](QRgb a, QRgb b) { return lumaOf(a) < lumaOf(b); });
    return chosen;
}

QByteArray areaAverage48(const QImage& picture) {
    // This format fixes the byte order to R, G, B, A with straight alpha, which the row indexing
    // below relies on.
    const QImage source = picture.convertToFormat(QImage::Format_RGBA8888);
    const int sw = source.width();
    const int sh = source.height();
    QByteArray out(paletteSide * paletteSide * 4, '\0');
    // An empty picture yields fully transparent pixels, which quantisePalette() skips, so its
    // palette is empty.
    if (sw <= 0 || sh <= 0) return out;
    // Source pixels per target pixel, possibly fractional or below 1. A width of 72 gives 1.5, so
    // target column 1 spans 1.5 to 3 and takes half of source pixel 1 and all of pixel 2.
    const double stepX = double(sw) / paletteSide;
    const double stepY = double(sh) / paletteSide;
    auto* target = reinterpret_cast<uchar*>(out.data());
    for (int ty = 0; ty < paletteSide; ++ty) {
        const double y0 = ty * stepY;
        const double y1 = y0 + stepY;
        for (int tx = 0; tx < paletteSide; ++tx) {
            const double x0 = tx * stepX;
            const double x1 = x0 + stepX;
            std::array<double, 4> sum{};
            double area = 0;
            // The upper bound is capped at the picture's height because rounding in y1 could
            // otherwise reach one row too far.
            for (int sy = int(std::floor(y0)); sy < std::min(sh, int(std::ceil(y1))); ++sy) {
                const double cy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                if (cy <= 0) continue;
                const uchar* row = source.constScanLine(sy);
                for (int sx = int(std::floor(x0)); sx < std::min(sw, int(std::ceil(x1))); ++sx) {
                    const double cx = std::min(x1, sx + 1.0) - std::max(x0, double(sx));
                    if (cx <= 0) continue;
                    const double weight = cx * cy;
                    for (int c = 0; c < 4; ++c) sum[size_t(c)] += row[4 * sx + c] * weight;
                    area += weight;
                }
            }
            uchar* p = target + 4 * (ty * paletteSide + tx);
            for (int c = 0; c < 4; ++c)
                p[c] = uchar(std::clamp(int(std::lround(sum[size_t(c)] / area)), 0, 255));
        }
    }
    return out;
}

QList<QRgb> paletteFromEncoded(const QByteArray& bytes) {
    QBuffer buffer;
    // QBuffer takes new data only while closed, so this comes before open().
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) return {};
    return quantisePalette(areaAverage48(picture));
}

QFuture<QList<QColor>> ArtPalette::of(const QUrl& uri) {
    const QString name = uri.toString();
    if (const auto found = cache().constFind(name); found != cache().constEnd()) return *found;
    auto promise = std::make_shared<QPromise<QList<QColor>>>();
    promise->start();
    QFuture<QList<QColor>> future = promise->future();
    // Cached before the work starts, so a second request made meanwhile shares this future and
    // starts no second load.
    cache().insert(name, future);
    if (uri.isLocalFile()) {
        QFile file(uri.toLocalFile());
        // The file is read here, on the calling thread; only decoding goes to the worker. A file
        // that cannot be opened passes on empty bytes.
        computeFrom(promise, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    } else if (uri.isValid() && !uri.isEmpty()) {
        FxArtImages::shared().fetchBytes(uri, [promise](const QByteArray& bytes) { computeFrom(promise, bytes); });
    } else {
        computeFrom(promise, {});
    }
    return future;
}

} // namespace app

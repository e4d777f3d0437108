/*
 * Draws a blurred rounded rectangle behind a card as a ring of textured triangles in the scene
 * graph. A property change requests a repaint, and updatePaintNode then turns the item's size and
 * look into a key. That key either finds a live texture in a process-wide table or has shadowImage
 * paint, blur and tint a new one on the CPU. The node shares ownership of the texture, while the
 * table keeps only a weak reference, so a texture goes when the last node showing it does. The
 * node must receive its texture before its geometry is placed, because the texture coordinates
 * depend on it.
 */
#include "app/ui/fx/art/card_shadow.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace app {

namespace {

// One blur pass over the alpha values of `from` into `to`, along rows or along columns.
void blurPass(const std::vector<float>& from, std::vector<float>& to, int width, int height, const std::vector<float>& kernel,
              bool alongRows) {
    // The kernel has an odd length, 2 * reach + 1, with its centre weight at index reach.
    const int reach = int(kernel.size() / 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int sx = alongRows ? x + k : x;
                const int sy = alongRows ? y : y + k;
                // Samples outside the image count as transparent, and the remaining weights are
                // not scaled up, so the shadow fades out towards the border.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                sum += from[size_t(sy) * size_t(width) + size_t(sx)] * kernel[size_t(k + reach)];
            }
            to[size_t(y) * size_t(width) + size_t(x)] = sum;
        }
    }
}

// Sizes are in whole device pixels, corner in quarter pixels and scale in hundredths, so cards
// whose values differ by less than that share a texture. The window is part of the key because a
// texture is created by one window and used in its scene graph.
struct ShadowKey {
    const QQuickWindow* window = nullptr;
    int width = 0;
    int height = 0;
    int corner = 0;
    int blur = 0;
    QRgb colour = 0;
    int scale = 0;
    bool operator==(const ShadowKey&) const = default;
};

size_t qHash(const ShadowKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.window, key.width, key.height, key.corner, key.blur, key.colour, key.scale);
}

// The textures made so far, each alive while a node shows it. Render threads of several windows
// may ask at once.
class ShadowTextures {
public:
    static ShadowTextures& shared() {
        static ShadowTextures textures;
        return textures;
    }

    // The lock stays held while the image is drawn, so two threads asking for the same key cannot
    // both make it. The returned pointer is the only strong reference for a new texture: the
    // caller has to keep it, or the entry expires at once.
    std::shared_ptr<QSGTexture> textureFor(QQuickWindow* window, const ShadowKey& key, const std::function<QImage()>& draw) {
        QMutexLocker lock(&mutex_);
        if (std::shared_ptr<QSGTexture> known = made_.value(key).lock()) return known;
        // Expired entries are swept only when a new texture has to be made, which keeps the table
        // from growing as cards are resized.
        for (auto it = made_.begin(); it != made_.end();) it = it->expired() ? made_.erase(it) : std::next(it);
        std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(draw()));
        made_.insert(key, texture);
        return texture;
    }

private:
    QMutex mutex_;
    QHash<ShadowKey, std::weak_ptr<QSGTexture>> made_;
};

// The shadow's texture over a ring of eight cells around the hole (a 4 x 4 grid of points, its
// middle cell left out), keeping its shared texture alive.
class ShadowNode : public QSGGeometryNode {
public:
    // Sixteen points form the 4 x 4 grid; eight cells of two triangles with three indices each
    // give 48 indices.
    ShadowNode() : geometry_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 16, 48) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        quint16* index = geometry_.indexDataAsUShort();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                if (row == 1 && column == 1) continue;
                // Points are numbered row by row, so the cell at row 1, column 2 starts at point 6
                // and gives the triangles 6, 7, 10 and 7, 11, 10.
                const auto at = quint16(row * 4 + column);
                for (const quint16 corner : {at, quint16(at + 1), quint16(at + 4), quint16(at + 1), quint16(at + 5), quint16(at + 4)})
                    *index++ = corner;
            }
        // Geometry and material are members, and the node's ownership flags are left unset, so the
        // base class does not try to delete them.
        setGeometry(&geometry_);
        material_.setFiltering(QSGTexture::Linear);
        setMaterial(&material_);
    }

    void show(std::shared_ptr<QSGTexture> texture) {
        if (held == texture) return;
        // The material stores a bare pointer. It is switched to the new texture before `held` lets
        // go of the old one, so it does not point at a freed texture.
        material_.setTexture(texture.get());
        held = std::move(texture);
        markDirty(DirtyMaterial);
    }

    // The shadow over `rect`, undrawn over `hole` (which lies inside it).
    void place(const QRectF& rect, const QRectF& hole) {
        // A texture may sit inside a larger atlas, so coordinates are mapped into its own part
        // rather than 0 to 1.
        const QRectF part = held ? held->normalizedTextureSubRect() : QRectF(0, 0, 1, 1);
        const qreal xs[4] = {rect.left(), hole.left(), hole.right(), rect.right()};
        const qreal ys[4] = {rect.top(), hole.top(), hole.bottom(), rect.bottom()};
        QSGGeometry::TexturedPoint2D* point = geometry_.vertexDataAsTexturedPoint2D();
        for (const qreal y : ys)
            for (const qreal x : xs) {
                // The position inside `rect` is scaled to the texture's part: with a rect from -18
                // to 118 and x = 16, the fraction is 34 / 136 = 0.25. The rect must have a width
                // and height above zero.
                const qreal u = part.left() + part.width() * (x - rect.left()) / rect.width();
                const qreal v = part.top() + part.height() * (y - rect.top()) / rect.height();
                (point++)->set(float(x), float(y), float(u), float(v));
            }
        markDirty(DirtyGeometry);
    }

    std::shared_ptr<QSGTexture> held;

private:
    QSGGeometry geometry_;
    QSGTextureMaterial material_;
};

} // namespace

CardShadow::CardShadow(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void CardShadow::touch() {
    emit changed();
    update();
}

void CardShadow::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(cornerRadius_, radius)) return;
    cornerRadius_ = radius;
    touch();
}

void CardShadow::setBlur(qreal blur) {
    if (qFuzzyCompare(blur_, blur)) return;
    blur_ = blur;
    touch();
}

void CardShadow::setOffsetY(qreal offset) {
    if (qFuzzyCompare(offsetY_, offset)) return;
    offsetY_ = offset;
    touch();
}

void CardShadow::setColour(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    touch();
}

QImage CardShadow::shadowImage(QSizeF size, qreal cornerRadius, qreal blur, const QColor& colour, qreal scale) {
    // Rounding down gives whole pixels of padding: a blur of 18.4 at scale 1.5 is 27.6, so 27.
    // updatePaintNode repeats this rounding to size its rectangle.
    const int reach = std::max(0, int(std::floor(blur * scale)));
    const int boxWidth = std::max(1, int(std::round(size.width() * scale)));
    const int boxHeight = std::max(1, int(std::round(size.height() * scale)));
    const int width = boxWidth + 2 * reach, height = boxHeight + 2 * reach;

    QImage shape(width, height, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // A radius beyond half the shorter side is cut to that half, which turns a square box into
        // a circle.
        const qreal corner = std::clamp(cornerRadius * scale, 0.0, std::min(boxWidth, boxHeight) / 2.0);
        painter.drawRoundedRect(QRectF(reach, reach, boxWidth, boxHeight), corner, corner);
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* line = shape.constScanLine(y);
        for (int x = 0; x < width; ++x) alpha[size_t(y) * size_t(width) + size_t(x)] = float(line[x]) / 255.f;
    }
    if (reach > 0) {
        // For blur 18 at scale 2, reach is 36 and the deviation 37 / 3.3333, about 11.1, so the
        // kernel is cut off beyond three deviations, where the weights are tiny.
        const double deviation = (blur * scale + 1.0) / 3.3333;
        std::vector<float> kernel(size_t(2 * reach + 1));
        double total = 0;
        for (int k = -reach; k <= reach; ++k) {
            const double weight = std::exp(-double(k * k) / (2 * deviation * deviation));
            kernel[size_t(k + reach)] = float(weight);
            total += weight;
        }
        // With weights summing to 1, an area wholly inside the shape keeps its full alpha.
        for (float& weight : kernel) weight = float(weight / total);
        std::vector<float> across(alpha.size());
        // A Gaussian separates into a row pass and a column pass, so each pixel costs two runs of
        // 2 * reach + 1 samples instead of that number squared. The second pass writes back into
        // `alpha`, which is read below.
        blurPass(alpha, across, width, height, kernel, true);
        blurPass(across, alpha, width, height, kernel, false);
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const float strength = float(colour.alphaF());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The format is premultiplied, so each colour channel is multiplied by the same alpha
            // that is stored: red 200 at alpha 0.5 is written as 100.
            const float a = std::clamp(alpha[size_t(y) * size_t(width) + size_t(x)] * strength, 0.f, 1.f);
            line[x] = qRgba(int(std::lround(colour.red() * a)), int(std::lround(colour.green() * a)),
                            int(std::lround(colour.blue() * a)), int(std::lround(a * 255)));
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

QRectF CardShadow::hole(QSizeF size, qreal cornerRadius) {
    // A rounded corner's arc lies within (1 - 1/sqrt 2) of its radius of both edges at its middle.
    const qreal corner = std::clamp(cornerRadius, 0.0, std::min(size.width(), size.height()) / 2);
    // 0.3 is just above 1 - 1/sqrt 2 (about 0.293), and the extra 1 keeps clear of the antialiased
    // edge. A corner of 12 gives ceil(3.6) + 1 = 5, where the arc comes in to about 3.5.
    const qreal margin = std::ceil(corner * 0.3) + 1;
    if (size.width() <= 2 * margin || size.height() <= 2 * margin) return {};
    return QRectF(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin);
}

QSGNode* CardShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(old);
    QQuickWindow* shown = window();
    // Returning null after deleting the old node removes the shadow and drops its hold on the
    // texture. This also keeps zero sizes away from the divisions in `place`.
    if (!shown || width() <= 0 || height() <= 0 || colour_.alpha() == 0) {
        delete node;
        return nullptr;
    }
    const qreal scale = shown->effectiveDevicePixelRatio();
    const ShadowKey key{shown,
                        int(std::round(width() * scale)),
                        int(std::round(height() * scale)),
                        int(std::round(cornerRadius_ * scale * 4)),
                        int(std::round(blur_ * scale)),
                        colour_.rgba(),
                        int(std::round(scale * 100))};
    const QSizeF box = size();
    const qreal corner = cornerRadius_, blur = blur_;
    const QColor colour = colour_;
    std::shared_ptr<QSGTexture> texture = ShadowTextures::shared().textureFor(
        shown, key, [=] { return shadowImage(box, corner, blur, colour, scale); });
    if (!node) node = new ShadowNode;
    node->show(std::move(texture));
    // The padding in points matches the whole pixels shadowImage added, so the texture is not
    // stretched: 27 pixels at scale 1.5 are 18 points.
    const qreal reach = std::floor(blur_ * scale) / scale;
    // Only the shadow moves down by the offset; the hole stays with the item's box. Intersecting
    // the two keeps the grid's lines in order when a large offset carries the rectangle's top
    // below the hole's.
    const QRectF rect(-reach, offsetY_ - reach, width() + 2 * reach, height() + 2 * reach);
    // Without a hole, the middle cell is drawn as a line of no area.
    QRectF inside = hole(size(), cornerRadius_) & rect;
    if (inside.isEmpty()) inside = QRectF(rect.center(), QSizeF(0, 0));
    node->place(rect, inside);
    return node;
}

} // namespace app

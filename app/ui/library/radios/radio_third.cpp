/*
 * Draws one diagonal third of an artwork: a clip polygon is cut from the box, filled, and the
 * glyph and the picture are painted inside it. Setters for band and looks ask for a repaint, while
 * a new address or decode width drops the picture and starts a load, whose answer counts only if
 * no later load has begun. The clip is kept together with the band, size and radius it was made
 * for, and paint refreshes it before use.
 */
#include "app/ui/library/radios/radio_third.h"

#include "app/theme/fx_icon_painter.h"
#include "app/theme/fx_icon_set.h"
#include "app/ui/fx/art/fx_art_images.h"

#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

namespace app {

namespace {
// Band borders in units of (w + h)/2: border e is the line x + y = e · (w + h)/2, and 2 is the
// bottom-right corner.
constexpr std::array<double, 4> edges{0, 2.0 / 3.0, 4.0 / 3.0, 2};
constexpr int cornerSteps = 8;

// The mean of the corners: inside the band, near its middle.
QPointF middleOf(const QPolygonF& corners) {
    QPointF sum;
    for (const QPointF& corner : corners) sum += corner;
    return corners.isEmpty() ? sum : sum / double(corners.size());
}

// What of a convex polygon lies where `side` is not negative. The shapes here are all convex, so
// cutting edge by edge is exact; Qt's general path intersection loses pieces when edges coincide.
template <typename Side>
QPolygonF keep(const QPolygonF& polygon, Side side) {
    // A point on the border counts as inside. An edge whose ends fall on different sides adds its
    // crossing point: with da = 3 and db = -1 that is 3/4 of the way from a to b. The signs differ
    // there, so da - db is not zero.
    QPolygonF kept;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon.at(i);
        const QPointF b = polygon.at((i + 1) % polygon.size());
        const double da = side(a);
        const double db = side(b);
        if (da >= 0) kept << a;
        if ((da >= 0) != (db >= 0)) kept << a + (b - a) * (da / (da - db));
    }
    return kept;
}

// The box with rounded corners as a convex polygon, clockwise on screen from the top left.
QPolygonF roundedBox(QSizeF box, double radius) {
    const double r = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2);
    // A polygon made from a rectangle repeats its first corner at the end; mid(0, 4) drops it, so
    // no zero-length edge remains.
    if (r <= 0) return QPolygonF(QRectF(QPointF(0, 0), box)).mid(0, 4);
    const std::array<QPointF, 4> centres{QPointF(box.width() - r, r), QPointF(box.width() - r, box.height() - r),
                                         QPointF(r, box.height() - r), QPointF(r, r)};
    QPolygonF corners;
    for (int c = 0; c < 4; ++c)
        for (int step = 0; step <= cornerSteps; ++step) {
            // Screen y grows downwards, so rising angles run clockwise: centre 0, the top right,
            // sweeps -90° to 0°, centre 1 sweeps 0° to 90°.
            const double angle = (c - 1 + double(step) / cornerSteps) * M_PI / 2;
            corners << centres[size_t(c)] + QPointF(r * std::cos(angle), r * std::sin(angle));
        }
    return corners;
}
} // namespace

RadioThird::RadioThird(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

QPolygonF RadioThird::bandIn(int band, QSizeF box) {
    // A band out of range is drawn as the nearest one, which keeps i + 1 inside the table of
    // edges.
    const int i = std::clamp(band, 0, 2);
    const double s = box.width() + box.height();
    // On a 90 × 90 box s is 180, so band 1 lies between x + y = 60 and x + y = 120.
    const double from = edges[size_t(i)] * s / 2;
    const double to = edges[size_t(i) + 1] * s / 2;
    const QPolygonF whole = QPolygonF(QRectF(QPointF(0, 0), box)).mid(0, 4);
    const QPolygonF above = keep(whole, [from](QPointF p) { return p.x() + p.y() - from; });
    return keep(above, [to](QPointF p) { return to - (p.x() + p.y()); });
}

QPolygonF RadioThird::shapeOf(int band, QSizeF box, double radius) {
    QPolygonF shape = bandIn(band, box);
    const QPolygonF rounded = roundedBox(box, radius);
    for (qsizetype i = 0; i < rounded.size() && !shape.isEmpty(); ++i) {
        const QPointF a = rounded.at(i);
        const QPointF edge = rounded.at((i + 1) % rounded.size()) - a;
        // The cross product of the edge and the way from a to p. The corners run clockwise on
        // screen, so it is not negative inside: for a top edge pointing right it grows with p.y.
        shape = keep(shape, [a, edge](QPointF p) { return edge.x() * (p.y() - a.y()) - edge.y() * (p.x() - a.x()); });
    }
    return shape;
}

void RadioThird::setBand(int band) {
    if (band == band_) return;
    band_ = band;
    update();
    Q_EMIT bandChanged();
}

void RadioThird::setAddress(const QString& address) {
    if (address == address_) return;
    address_ = address;
    load();
    Q_EMIT addressChanged();
}

void RadioThird::setDecodeWidth(int width) {
    if (width == decodeWidth_) return;
    decodeWidth_ = width;
    load();
    Q_EMIT addressChanged();
}

void RadioThird::setRadius(double radius) {
    if (radius == radius_) return;
    radius_ = radius;
    update();
    Q_EMIT looksChanged();
}

void RadioThird::setFill(const QColor& colour) {
    if (colour == fill_) return;
    fill_ = colour;
    update();
    Q_EMIT looksChanged();
}

void RadioThird::setGlyphColor(const QColor& colour) {
    if (colour == glyphColor_) return;
    glyphColor_ = colour;
    update();
    Q_EMIT looksChanged();
}

void RadioThird::setPictureOpacity(double opacity) {
    if (opacity == pictureOpacity_) return;
    pictureOpacity_ = opacity;
    update();
    Q_EMIT looksChanged();
}

void RadioThird::load() {
    const quint64 mine = ++loading_;
    // Read before the picture is dropped, so that the signal goes out only when a picture was
    // really showing.
    const bool wasShowing = showing();
    picture_ = QImage();
    update();
    if (wasShowing) Q_EMIT showingChanged();
    // The load number has already moved on, so an answer still under way for the former address is
    // dropped.
    if (address_.isEmpty()) return;
    QPointer<RadioThird> self = this;
    FxArtImages::shared().load({QUrl(address_), std::max(0, decodeWidth_)}, [self, mine](const QImage& image, const QString&) {
        if (!self || self->loading_ != mine || image.isNull()) return;
        self->picture_ = image;
        self->update();
        Q_EMIT self->showingChanged();
    });
}

void RadioThird::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

// The band is made again only when the band, the size or the corners changed.
void RadioThird::remakeClip() {
    const QSizeF box = size();
    // A new item has an invalid clipSize_ and paint leaves early on an empty box, so the first
    // real paint builds the clip.
    if (clipBand_ == band_ && clipSize_ == box && clipRadius_ == radius_) return;
    clip_ = QPainterPath();
    clip_.addPolygon(shapeOf(band_, box, radius_));
    clip_.closeSubpath();
    clipBand_ = band_;
    clipSize_ = box;
    clipRadius_ = radius_;
}

void RadioThird::paint(QPainter* painter) {
    const QSizeF box = size();
    if (box.isEmpty()) return;
    remakeClip();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->fillPath(clip_, fill_);
    painter->save();
    painter->setClipPath(clip_);
    if (picture_.isNull() || pictureOpacity_ < 1) {
        // The glyph sits in the middle of the band, the size a single cover's glyph would have.
        if (const FxIconData* glyph = FxIconSet::find(QStringLiteral("radio"))) {
            const double side = 0.22 * std::min(box.width(), box.height());
            // Taken from the band without rounding, so the corner radius does not shift the glyph.
            const QPointF centre = middleOf(bandIn(band_, box));
            painter->save();
            painter->translate(centre - QPointF(side / 2, side / 2));
            // The glyph fades out as the picture fades in: at a picture opacity of 0.3 it is drawn
            // at 0.7.
            painter->setOpacity(picture_.isNull() ? 1 : 1 - pictureOpacity_);
            paintFxIcon(*painter, *glyph, glyphColor_, side);
            painter->restore();
        }
    }
    if (!picture_.isNull() && pictureOpacity_ > 0) {
        // The picture covers the square, cut to its centre like a cropped fill.
        const QSizeF scaled = QSizeF(picture_.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
        // A 400 × 200 picture on a 100 × 100 box becomes 200 × 100 and starts at x = -50.
        const QRectF target(QPointF((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2), scaled);
        painter->setOpacity(pictureOpacity_);
        painter->drawImage(target, picture_);
    }
    painter->restore();
}

} // namespace app

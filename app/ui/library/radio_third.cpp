/*
 * Paints one of three diagonal bands of a box: a fill colour, then a radio glyph, then a picture
 * once it has loaded. Setters that change only the look ask for a repaint, while a new address or
 * decode width starts a load. Loads are numbered through loading_, so only the latest one may
 * deliver its picture. paint() draws through a clip path that remakeClip() keeps between calls.
 */
#include "app/ui/library/radio_third.h"

#include "app/theme/fx_icon_painter.h"
#include "app/theme/fx_icon_set.h"
#include "app/ui/fx/fx_art_images.h"

#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <array>

namespace app {

namespace {
// Band limits along x + y, in halves of width plus height. A 90 by 90 box has the sum 180, so the
// limits are 0, 60, 120 and 180.
constexpr std::array<double, 4> edges{0, 2.0 / 3.0, 4.0 / 3.0, 2};

// The mean of the corners: inside the band, near its middle.
QPointF middleOf(QPolygonF corners) {
    // A closed polygon repeats its first corner, which would pull the mean towards it: (0,0),
    // (60,0), (0,60) has its mean at (20,20), but with (0,0) counted twice it would be (15,15).
    if (corners.size() > 1 && corners.first() == corners.last()) corners.removeLast();
    QPointF sum;
    for (const QPointF& corner : corners) sum += corner;
    return corners.isEmpty() ? sum : sum / double(corners.size());
}
} // namespace

RadioThird::RadioThird(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

QPolygonF RadioThird::bandIn(int band, QSizeF box) {
    const int i = std::clamp(band, 0, 2);
    const double s = box.width() + box.height();
    const double from = edges[i] * s / 2;
    const double to = edges[i + 1] * s / 2;
    // Both long sides follow x + y = from and x + y = to. The ends lie s outside the box, so the
    // intersection shows only the two diagonal cuts.
    const QPolygonF stripe{QPointF(-s, s + from), QPointF(s + from, -s), QPointF(s + to, -s), QPointF(-s, s + to)};
    return stripe.intersected(QPolygonF(QRectF(QPointF(0, 0), box)));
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
    // The width is part of the load request, so a new one needs a new load even for the same
    // address.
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
    // Counted up even when the address is empty, so that clearing it also drops a load under way:
    // with load 4 running, the counter becomes 5 and the answer to 4 is ignored.
    const quint64 mine = ++loading_;
    const bool wasShowing = showing();
    picture_ = QImage();
    update();
    if (wasShowing) Q_EMIT showingChanged();
    if (address_.isEmpty()) return;
    QPointer<RadioThird> self = this;
    FxArtImages::shared().load({QUrl(address_), std::max(0, decodeWidth_)}, [self, mine](const QImage& image, const QString&) {
        // The item may be destroyed before the answer comes. A null image leaves the picture
        // empty, and the glyph stays.
        if (!self || self->loading_ != mine || image.isNull()) return;
        self->picture_ = image;
        self->update();
        Q_EMIT self->showingChanged();
    });
}

void RadioThird::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move alone leaves the painted content as it is.
    if (newGeometry.size() != oldGeometry.size()) update();
}

// The band is made again only when the band, the size or the corners changed.
void RadioThird::remakeClip() {
    const QSizeF box = size();
    if (clipBand_ == band_ && clipSize_ == box && clipRadius_ == radius_) return;
    QPainterPath band;
    band.addPolygon(bandIn(band_, box));
    band.closeSubpath();
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), box), radius_, radius_);
    // Without rounded corners the band already ends at the box, so the second intersection is
    // skipped.
    clip_ = radius_ > 0 ? band.intersected(corners) : band;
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
            const QPointF centre = middleOf(bandIn(band_, box));
            painter->save();
            painter->translate(centre - QPointF(side / 2, side / 2));
            // Glyph and picture cross-fade: a picture at 0.25 leaves the glyph at 0.75. Without a
            // picture the glyph is fully opaque, whatever the picture opacity.
            painter->setOpacity(picture_.isNull() ? 1 : 1 - pictureOpacity_);
            paintFxIcon(*painter, *glyph, glyphColor_, side);
            painter->restore();
        }
    }
    if (!picture_.isNull() && pictureOpacity_ > 0) {
        // The picture covers the square, cut to its centre like a cropped fill.
        const QSizeF scaled = QSizeF(picture_.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
        // Placed against the whole box, not the band: a 200 by 100 picture in a 50 by 50 box
        // scales to 100 by 50 and starts at x = -25. The clip cuts off the rest.
        const QRectF target(QPointF((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2), scaled);
        painter->setOpacity(pictureOpacity_);
        painter->drawImage(target, picture_);
    }
    painter->restore();
}

} // namespace app

/*
 * Paints the model's current image scaled to cover the item; the model's frameChanged signal asks
 * for each repaint, and without a model or image only the fill colour shows.
 */
#include "app/ui/launch/intro_frame_view.h"

#include "app/ui/launch/intro_reveal_model.h"

#include <QPainter>

#include <algorithm>

namespace app {

IntroFrameView::IntroFrameView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(true);
    setFillColor(QColor(0x05, 0x04, 0x0a));
}

QObject* IntroFrameView::model() const { return model_.data(); }

void IntroFrameView::setModel(QObject* model) {
    // An object of another type casts to null, which clears the model.
    auto* given = qobject_cast<IntroRevealModel*>(model);
    if (given == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = given;
    if (model_) connect(model_, &IntroRevealModel::frameChanged, this, [this] { update(); });
    update();
    Q_EMIT modelChanged();
}

QRectF IntroFrameView::coverRect(QSizeF picture, QSizeF box) {
    if (picture.isEmpty()) return {};
    // The larger ratio fills both sides: 200 by 100 in a 100 by 100 box gives max(0.5, 1) = 1, so
    // x is -50 and 50 units overhang left and right.
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF drawn = picture * scale;
    return QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
}

void IntroFrameView::paint(QPainter* painter) {
    if (!model_) return;
    const QImage picture = model_->currentImage();
    if (picture.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setClipRect(QRectF(0, 0, width(), height()));
    painter->drawImage(coverRect(picture.size(), size()), picture);
}

} // namespace app

/*
 * Loads an SVG when the source changes and paints it into the item's full rectangle; fit keeps the
 * implicit width in step with source and height.
 */
#include "app/ui/fx/brand/svg_picture.h"

#include <QPainter>
#include <QtSvg/QSvgRenderer>

namespace app {

SvgPicture::SvgPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::heightChanged, this, &SvgPicture::fit);
}

// Defined here because unique_ptr needs the complete QSvgRenderer, which the header only declares.
SvgPicture::~SvgPicture() = default;

void SvgPicture::setSource(const QString& source) {
    if (source == source_) return;
    source_ = source;
    QString path = source;
    // QSvgRenderer takes a file path, not a URL; mid(3) keeps the colon, so qrc:/a.svg becomes
    // :/a.svg.
    if (path.startsWith(QStringLiteral("qrc:"))) path = path.mid(3);
    renderer_ = std::make_unique<QSvgRenderer>(path);
    if (!renderer_->isValid()) renderer_.reset();
    fit();
    update();
    Q_EMIT sourceChanged();
}

bool SvgPicture::ready() const { return renderer_ != nullptr; }

void SvgPicture::fit() {
    const QSizeF size = renderer_ ? renderer_->viewBoxF().size() : QSizeF();
    // A 200 by 100 view box at height 40 gives 80; without a valid picture the width is 0.
    setImplicitWidth(size.height() > 0 ? height() * size.width() / size.height() : 0);
}

void SvgPicture::paint(QPainter* painter) {
    if (!renderer_) return;
    painter->setRenderHint(QPainter::Antialiasing);
    renderer_->render(painter, QRectF(0, 0, width(), height()));
}

} // namespace app

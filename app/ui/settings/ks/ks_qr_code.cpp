/*
 * Turns a text into an image of one pixel per module with libqrencode, then paints that image
 * scaled to the shorter side of the item. A new text makes the symbol and asks for a repaint.
 * Painting only reads the stored image, so a resize encodes nothing.
 */
#include "app/ui/settings/ks/ks_qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <atomic>
#include <memory>

namespace app {
namespace {

std::atomic<qint64> symbolsMade{0};

} // namespace

KsQrCode::KsQrCode(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    setFillColor(Qt::white);
}

void KsQrCode::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    symbol_ = symbolOf(text);
    Q_EMIT textChanged();
    update();
}

QImage KsQrCode::symbolOf(const QString& text) {
    if (text.isEmpty()) return {};
    const QByteArray bytes = text.toUtf8();
    // The library allocates the code, so its own QRcode_free has to release it, and the smart
    // pointer does that on each way out.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code) return {};
    ++symbolsMade;
    const int width = code->width;
    QImage image(width, width, QImage::Format_Grayscale8);
    for (int y = 0; y < width; ++y) {
        uchar* line = image.scanLine(y);
        // The lowest bit of a module's byte tells black from white; the higher bits are the
        // library's own marks and must be masked off.
        for (int x = 0; x < width; ++x) line[x] = (code->data[y * width + x] & 1) ? 0 : 255;
    }
    return image;
}

qint64 KsQrCode::made() { return symbolsMade.load(); }

void KsQrCode::paint(QPainter* painter) {
    if (symbol_.isNull()) return;
    const int n = symbol_.width();
    const double side = std::min(width(), height());
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    // Module edges on whole pixels, so that no module blurs into the next.
    const auto edge = [n, side](int i) { return qRound(i * side / n); };
    // Each rectangle runs from one rounded edge to the next: 25 modules on 110 pixels put edge(1)
    // at 4 and edge(2) at 9, so modules are 4 or 5 pixels wide with no gap between them.
    for (int y = 0; y < n; ++y) {
        const uchar* line = symbol_.constScanLine(y);
        for (int x = 0; x < n; ++x)
            if (line[x] == 0) painter->drawRect(QRect(edge(x), edge(y), edge(x + 1) - edge(x), edge(y + 1) - edge(y)));
    }
}

} // namespace app

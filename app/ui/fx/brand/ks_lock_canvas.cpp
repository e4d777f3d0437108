/*
 * Plays the lockup once against an elapsed clock and paints the moment held in time_.
 * componentComplete starts the run, timer events pass the clock reading to advanceTo, and a
 * changed time asks for a repaint, for which paint gets its values from KsLockRules. seek leaves
 * this loop for a fixed moment. Letters still out of focus pass through an offscreen image and
 * blur before they land on the item.
 */
#include "app/ui/fx/brand/ks_lock_canvas.h"

#include "app/theme/svg_path_parser.h"
#include "app/ui/fx/brand/ks_lock_letters.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// A gaussian blur of sigma (pixels), approximated by three box blurs, on premultiplied ARGB.
void blur(QImage& image, double sigma) {
    // For sigma 2, lround(1.88) gives radius 2, a box 5 pixels wide; the minimum of 1 keeps a tiny
    // sigma from having no effect.
    const int radius = std::max(1, int(std::lround(sigma * 0.94))); // three boxes of 2r+1 ≈ sigma
    const int w = image.width();
    const int h = image.height();
    std::vector<quint32> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int count = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int n = 0; n < count; ++n) {
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(n))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[n];
            };
            // The sums read from this copy, because at(i) is overwritten while later pixels still
            // need the old values.
            for (int i = 0; i < length; ++i) line[size_t(i)] = at(i);
            for (int i = 0; i < length; ++i) {
                int a = 0, r = 0, g = 0, b = 0;
                for (int k = -radius; k <= radius; ++k) {
                    if (i + k < 0 || i + k >= length) continue;
                    const QRgb p = line[size_t(i + k)];
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
                const int span = 2 * radius + 1;
                // The divisor is the full span even where the box hangs over the edge, so pixels
                // outside count as transparent. Averaging the channels separately works because
                // the colours are premultiplied.
                at(i) = qRgba(r / span, g / span, b / span, a / span);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

} // namespace

KsLockCanvas::KsLockCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    for (const char* data : ksLockLetters) letters_ << parseSvgPath(QString::fromLatin1(data));
}

void KsLockCanvas::setMode(int mode) {
    const auto next = KsLockMode(std::clamp(mode, 0, 2));
    if (next == mode_) return;
    // The timeline is chosen at creation; later changes do not retime a run that has begun.
    if (started_) return;
    mode_ = next;
    emit modeChanged();
}

void KsLockCanvas::setLayout(int layout) {
    const auto next = KsLockLayout(std::clamp(layout, 0, 1));
    if (next == layout_) return;
    layout_ = next;
    emit layoutChanged();
}

void KsLockCanvas::componentComplete() {
    QQuickPaintedItem::componentComplete();
    started_ = true;
    running_ = true;
    clock_.start();
    // The timer only sets the pace of repaints; time is read from clock_, so late ticks drop
    // frames without lengthening the run.
    timer_ = startTimer(16, Qt::PreciseTimer);
    emit runningChanged();
}

void KsLockCanvas::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return;
    advanceTo(clock_.nsecsElapsed() / 1e9);
}

void KsLockCanvas::advanceTo(double seconds) {
    // The run lasts the timeline's duration, rounded to whole microseconds.
    const double end = std::round(duration() * 1e6) / 1e6;
    const double t = std::clamp(seconds, 0.0, end);
    if (t != time_) {
        time_ = t;
        emit timeChanged();
        update();
    }
    if (t >= end && running_) {
        killTimer(timer_);
        timer_ = 0;
        running_ = false;
        emit runningChanged();
        if (!finished_) {
            finished_ = true;
            emit done();
        }
    }
}

void KsLockCanvas::seek(double seconds) {
    // Stopping the timer here bypasses the end of advanceTo, so a run cut short by seek sends no
    // done.
    if (timer_) killTimer(timer_);
    timer_ = 0;
    if (running_) {
        running_ = false;
        emit runningChanged();
    }
    const double t = std::clamp(seconds, 0.0, duration());
    time_ = t;
    emit timeChanged();
    update();
}

void KsLockCanvas::paint(QPainter* painter) {
    if (height() <= 0) return;
    // Height alone sets the scale: 109.2 gives 2. The translation below acts on points before the
    // scaling, which puts the view box's top left on the item's corner.
    const double scale = height() / KsLockRules::viewHeight;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->scale(scale, scale);
    painter->translate(-KsLockRules::viewLeft, -KsLockRules::viewTop);

    const auto wave = KsLockRules::wave(KsLockTimeline::of(mode_), time_);
    if (wave.opacity > 0) {
        // The gradient covers the stroke with its round caps: points from x = 7 to 113, plus half
        // the 11-unit pen at both ends, give 1.5 to 118.5.
        QLinearGradient gradient(1.5, 0, 118.5, 0);
        const double a = wave.opacity;
        auto at = [a](QRgb colour) {
            QColor c = QColor::fromRgba(colour);
            c.setAlphaF(float(a));
            return c;
        };
        gradient.setColorAt(0, at(0xFFFFB199));
        gradient.setColorAt(0.35, at(0xFFFF4F9A));
        gradient.setColorAt(0.68, at(0xFFB44BFF));
        gradient.setColorAt(1, at(0xFF8B5CFF));
        QPen pen(QBrush(gradient), 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(ksWave(wave.amplitude, wave.phase));
    }

    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    for (int i = 0; i < letters_.size(); ++i) {
        const auto letter = KsLockRules::letter(i, time_);
        if (letter.opacity <= 0) continue;
        QColor ink = QColor::fromRgba(0xFFF3EEFF);
        ink.setAlphaF(float(letter.opacity));
        const QPainterPath path = letters_.at(i).translated(-letter.shift, 0);
        if (letter.blur <= 0.01) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawPath(path);
            continue;
        }
        // Blurred: the letter drawn into a picture of device pixels, blurred, and laid back.
        const double sigma = letter.blur / 2;
        // The margin of three sigma gives the blur room to fade out before the picture's edge
        // would cut it.
        const QRectF box = path.boundingRect().adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma);
        const double pixels = scale * ratio;
        QImage image(QSize(int(std::ceil(box.width() * pixels)), int(std::ceil(box.height() * pixels))),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // This painter has its own block so that it is finished with the image before blur
            // changes the pixels.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(pixels, pixels);
            p.translate(-box.topLeft());
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPath(path);
        }
        blur(image, sigma * pixels);
        painter->drawImage(box, image);
    }
}

} // namespace app

#include "app/ui/fx/frames/live_window.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRegion>
#include <QSGRendererInterface>
#include <QVarLengthArray>

#include <cmath>

namespace app {

namespace {

bool ownsItemsOrDraws(const QQuickItem& item, const QRectF& rect) {
    if (!item.isVisible() || item.opacity() <= 0) return false;
    const QRectF box = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    const bool meets = box.intersects(rect);
    if (item.clip() && !meets) return false;
    if (meets && (item.flags() & QQuickItem::ItemHasContents)) return true;
    for (const QQuickItem* child : item.childItems())
        if (ownsItemsOrDraws(*child, rect)) return true;
    return false;
}

bool childWindowsLieOverTheirParent() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows");
}

} // namespace

LiveWindow::LiveWindow(QQuickItem& place) : place_(place) {
    settling_.setSingleShot(true);
    settling_.setInterval(settleMs);
    connect(&settling_, &QTimer::timeout, this, &LiveWindow::check);
    connect(&place_, &QQuickItem::windowChanged, this, [this] {
        watchWindow();
        check();
    });
    connect(&place_, &QQuickItem::visibleChanged, this, &LiveWindow::check);
    connect(&place_, &QQuickItem::widthChanged, this, &LiveWindow::check);
    connect(&place_, &QQuickItem::heightChanged, this, &LiveWindow::check);
    watchWindow();
}

LiveWindow::~LiveWindow() {
    for (const auto& watch : belowWatch_) disconnect(watch);
    disconnect(firstFrame_);
    disconnect(lowered_);
    content_.setParentItem(nullptr);
    delete window_.data();
}

void LiveWindow::setWanted(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    check();
}

void LiveWindow::setFrame(QQuickItem* frame, qreal radius, qreal inset) {
    frame_ = frame;
    radius_ = radius;
    inset_ = inset;
    check();
}

void LiveWindow::setCoveredFrom(QQuickItem* from) {
    coveredFrom_ = from;
    check();
}

void LiveWindow::setColor(const QColor& color) {
    color_ = color;
    if (window_) window_->setColor(color);
}

bool LiveWindow::drawnOver(const QQuickItem& from, const QRectF& rect) {
    // Siblings drawn after an item lie over it: a higher z, or the same z and later in the list.
    // The outermost first: what covers a place is most often a layer over the whole window (a
    // dialog's backdrop, a menu), found there before the page's own items are walked.
    QVarLengthArray<const QQuickItem*, 32> chain;
    for (const QQuickItem* at = &from; at->parentItem(); at = at->parentItem()) chain.append(at);
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        const QQuickItem* at = *it;
        const QList<QQuickItem*> siblings = at->parentItem()->childItems();
        const qsizetype mine = siblings.indexOf(const_cast<QQuickItem*>(at));
        for (qsizetype i = 0; i < siblings.size(); ++i) {
            const QQuickItem* sibling = siblings[i];
            if (sibling == at) continue;
            const bool after = sibling->z() > at->z() || (sibling->z() == at->z() && i > mine);
            if (after && ownsItemsOrDraws(*sibling, rect)) return true;
        }
    }
    return false;
}

bool LiveWindow::possible() const {
    if (!below_ || !childWindowsLieOverTheirParent()) return false;
    if (!below_->isVisible() || below_->visibility() == QWindow::Minimized || !below_->isExposed()) return false;
    const QSGRendererInterface* renderer = below_->rendererInterface();
    if (!renderer || renderer->graphicsApi() == QSGRendererInterface::Software ||
        renderer->graphicsApi() == QSGRendererInterface::Null)
        return false;
    return place_.isVisible() && place_.width() > 0 && place_.height() > 0;
}

QRect LiveWindow::box() const {
    QRectF rect = place_.mapRectToScene(QRectF(0, 0, place_.width(), place_.height()));
    for (const QQuickItem* around : {frame_.data(), coveredFrom_.data()}) {
        if (!around) continue;
        rect &= around->mapRectToScene(QRectF(0, 0, around->width(), around->height())).adjusted(inset_, inset_, -inset_, -inset_);
    }
    // Only whole pixels the place covers: a pixel it covers in part stays with the window below.
    const int left = int(std::ceil(rect.left())), top = int(std::ceil(rect.top()));
    const int right = int(std::floor(rect.right())), bottom = int(std::floor(rect.bottom()));
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

void LiveWindow::check() {
    const QRect at = possible() && wanted_ ? box() : QRect();
    const QQuickItem& from = coveredFrom_ ? *coveredFrom_ : frame_ ? *frame_ : place_;
    if (at.isEmpty() || drawnOver(from, at)) {
        lower();
        waitingAt_ = QRect();
        settling_.stop();
        return;
    }
    // Up at a new place only once the place has stayed there a while: while a window is resized
    // or a page scrolls, each step would otherwise show the drawing in both windows.
    const bool upHere = window_ && window_->isVisible() && !lowering_ && window_->geometry() == at;
    if (!upHere) {
        if (at != waitingAt_) {
            waitingAt_ = at;
            if (window_ && window_->isVisible()) lower();
            settling_.start();
            return;
        }
        if (settling_.isActive()) return;
    }
    if (!window_) {
        window_ = new QQuickWindow;
        window_->setFlags(Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        window_->setColor(color_);
        window_->setParent(below_);
        content_.setParentItem(window_->contentItem());
    }
    if (window_->geometry() != at) {
        // Resized while shown, Mesa's software rasteriser can crash in the next frame.
        if (window_->isVisible()) {
            disconnect(firstFrame_);
            lowering_ = false;
            window_->hide();
            setUp(false);
        }
        window_->setGeometry(at);
    }
    QRegion shape(QRect(QPoint(0, 0), at.size()));
    if (frame_ && radius_ > inset_) {
        QPainterPath rounded;
        const QRectF inner = frame_->mapRectToScene(QRectF(0, 0, frame_->width(), frame_->height()))
                                 .adjusted(inset_, inset_, -inset_, -inset_)
                                 .translated(-at.topLeft());
        rounded.addRoundedRect(inner, radius_ - inset_, radius_ - inset_);
        shape &= QRegion(rounded.toFillPolygon().toPolygon());
    }
    if (window_->mask() != shape) window_->setMask(shape);
    const QPointF origin = place_.mapToScene(QPointF(0, 0)) - QPointF(at.topLeft());
    content_.setPosition(origin);
    content_.setSize(place_.size());
    raise();
}

void LiveWindow::watchWindow() {
    for (const auto& watch : belowWatch_) disconnect(watch);
    belowWatch_.clear();
    if (below_ != place_.window()) {
        lower();
        content_.setParentItem(nullptr);
        delete window_.data();
    }
    below_ = place_.window();
    if (!below_) return;
    // What moves or covers the place changes only in one of the window's own frames.
    belowWatch_ << connect(below_, &QQuickWindow::afterAnimating, this, &LiveWindow::check)
                << connect(below_, &QWindow::visibilityChanged, this, &LiveWindow::check)
                << connect(below_, &QWindow::visibleChanged, this, &LiveWindow::check);
}

void LiveWindow::raise() {
    if (window_->isVisible()) {
        // Still up while it was being lowered: its last frame is there.
        if (lowering_) setUp(true);
        lowering_ = false;
        return;
    }
    lowering_ = false;
    disconnect(firstFrame_);
    // Up once the window has drawn a frame: until then it shows only its fill.
    firstFrame_ = connect(window_, &QQuickWindow::frameSwapped, this, [this] {
        disconnect(firstFrame_);
        if (window_ && window_->isVisible()) setUp(true);
    }, Qt::QueuedConnection);
    window_->show();
}

void LiveWindow::lower() {
    disconnect(firstFrame_);
    if (!window_ || !window_->isVisible()) {
        setUp(false);
        return;
    }
    if (!up_ || !below_ || !below_->isExposed()) {
        window_->hide();
        setUp(false);
        return;
    }
    // The drawing goes back to the window below first; this one goes once that has drawn it.
    setUp(false);
    if (lowering_) return;
    lowering_ = true;
    disconnect(lowered_);
    lowered_ = connect(below_, &QQuickWindow::frameSwapped, this, [this] {
        disconnect(lowered_);
        if (lowering_ && window_) window_->hide();
        lowering_ = false;
    }, Qt::QueuedConnection);
    below_->update();
}

void LiveWindow::setUp(bool up) {
    if (up == up_) return;
    up_ = up;
    Q_EMIT upChanged();
}

} // namespace app

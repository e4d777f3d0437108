/*
 * Tells the card around a scrolling view when its content starts and stops moving, by raising and
 * lowering a counter property on the card. Each position change reaches moved, which counts the
 * motion once and restarts a single-shot timer; stop undoes that count on timeout, on a change of
 * view and on destruction. The held card marks a count still to be given back.
 */
#include "app/ui/fx/pages/content_motion.h"

#include <QMetaProperty>

namespace app {

namespace {

constexpr char countName[] = "movingDrawings";

// Adds `step` to the card's count of moving drawings.
void countIn(QQuickItem& card, int step) { card.setProperty(countName, card.property(countName).toInt() + step); }

} // namespace

ContentMotion::ContentMotion(QObject* parent) : QObject(parent) {
    still_.setSingleShot(true);
    still_.setInterval(holdMs);
    connect(&still_, &QTimer::timeout, this, &ContentMotion::stop);
}

ContentMotion::~ContentMotion() { stop(); }

QQuickItem* ContentMotion::cardOf(const QQuickItem* item) {
    for (QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
        if (at->metaObject()->indexOfProperty(countName) >= 0) return at;
    return nullptr;
}

void ContentMotion::watch(QQuickItem* view) {
    if (view_ == view) return;
    // Must come before the view changes, so that the old card gets its count back.
    stop();
    for (const QMetaObject::Connection& connection : std::as_const(watching_)) disconnect(connection);
    watching_.clear();
    view_ = view;
    if (!view_) return;
    // The notify signals are found by name at run time, so the target must be a meta-method too:
    // moved has to stay a slot with this exact signature.
    const QMetaMethod onMove = metaObject()->method(metaObject()->indexOfMethod("moved()"));
    for (const char* name : {"contentX", "contentY"}) {
        const QMetaProperty property = view_->metaObject()->property(view_->metaObject()->indexOfProperty(name));
        if (property.hasNotifySignal()) watching_ << connect(view_, property.notifySignal(), this, onMove);
    }
    watching_ << connect(view_, &QObject::destroyed, this, &ContentMotion::stop);
}

void ContentMotion::moved() {
    if (!card_) {
        card_ = cardOf(view_);
        if (!card_) return;
        countIn(*card_, 1);
    }
    still_.start();
}

void ContentMotion::stop() {
    still_.stop();
    // A card destroyed during the motion has cleared its pointer, and there is nothing left to
    // count down.
    if (card_) countIn(*card_, -1);
    card_ = nullptr;
}

} // namespace app

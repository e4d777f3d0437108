#pragma once

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QTimer>

#include <memory>

class QQuickWindow;

namespace app {

// A native window of its own laid over a live item's place, as a child window of the item's
// window, for a drawing that changes many times a second while the rest stays still. Qt Quick
// draws the whole window again for every frame, which with a software rasteriser costs many
// times what the drawing itself does; in a window of its own the drawing's frames leave the
// window below undrawn.
//
// The window is up only while it is wanted (nothing of the place's own window is meant to show
// over it: the caller's hover buttons and shades), the place's window is shown and draws
// through a graphics API on a platform where a child window lies over its parent without a
// compositor (X11, Windows), and nothing of that window outside `frame` is drawn over the place
// (a menu, a tip, a dialog's backdrop, a panel); it comes up at a place only once the place has
// stayed there for `settleMs`, so a resize or a scroll draws in one window. `frame` is a rounded
// box drawn over the place (a card's border and corners): the window keeps `inset` inside it and
// leaves out its corners, so that the box shows as before. The window takes neither the pointer
// nor the keys: they reach the window below as if it were not there. UI thread only.
class LiveWindow : public QObject {
    Q_OBJECT

public:
    // How long the place stays where it is before the window comes up there.
    static constexpr int settleMs = 300;

    explicit LiveWindow(QQuickItem& place);
    ~LiveWindow() override;

    bool wanted() const { return wanted_; }
    void setWanted(bool wanted);
    QQuickItem* frame() const { return frame_; }
    qreal frameRadius() const { return radius_; }
    qreal frameInset() const { return inset_; }
    void setFrame(QQuickItem* frame, qreal radius, qreal inset);
    // Where the look for what lies over the place starts: what lies within this item is the
    // place's own drawing or under it, but for a border of the frame's inset, which the window
    // keeps inside. The frame, unless set.
    QQuickItem* coveredFrom() const { return coveredFrom_; }
    void setCoveredFrom(QQuickItem* from);
    // The window's fill where its drawing leaves it clear: what lies under the place.
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    // Where the drawing goes: an item with the place's box, in the window when it is made.
    QQuickItem& content() { return content_; }
    // The window is up and has shown its first frame since it came up: the drawing in the place's
    // own window can be left out until `up` ends.
    bool up() const { return up_; }
    QQuickWindow* window() const { return window_; }
    // Whether something of the place's window outside `frame` is drawn over `rect` (in its
    // window's coordinates), from `from` and its ancestors' later siblings on.
    static bool drawnOver(const QQuickItem& from, const QRectF& rect);

Q_SIGNALS:
    void upChanged();

private:
    bool possible() const;
    QRect box() const;
    void check();
    void watchWindow();
    void raise();
    void lower();
    void setUp(bool up);

    QQuickItem& place_;
    QPointer<QQuickItem> frame_;
    QPointer<QQuickItem> coveredFrom_;
    qreal radius_ = 0;
    qreal inset_ = 0;
    QColor color_ = Qt::black;
    bool wanted_ = false;
    bool up_ = false;
    bool lowering_ = false;
    QQuickItem content_;
    QRect waitingAt_;
    QTimer settling_;
    QPointer<QQuickWindow> below_;
    QPointer<QQuickWindow> window_;
    QList<QMetaObject::Connection> belowWatch_;
    QMetaObject::Connection firstFrame_;
    QMetaObject::Connection lowered_;
};

} // namespace app

#pragma once

#include "app/windows/display_info.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlComponent;
class QQmlEngine;
class QJSEngine;

namespace ks {
class Clock;
class OneShot;
}

namespace app {

class EqController;
class SecondWindow;
class SecondWindows;

// The eight pull handles of the equalizer window, each with the way it moves the window's
// edges: -1 moves the left (or top) edge, 1 the right (or bottom) one.
enum class EqEdge { left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };
struct EqEdgeFactors {
    int horizontal = 0;
    int vertical = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor;
};
EqEdgeFactors eqEdgeFactors(EqEdge edge);

// How much the window may grow beyond the panel's natural size: what the work area of the
// display holding `rect`'s centre (else the largest) leaves; 4000 × 3000 without displays.
QSizeF eqWindowRoom(QSizeF natural, std::optional<QRectF> rect, const QList<DisplayInfo>& displays);
// The growth an opening starts with: the saved one, each side limited to the room.
QSizeF eqOpeningGrow(std::optional<QSizeF> saved, QSizeF room);
// Where a window of that size opens: at its saved place, else centred on the main window (none
// when it is minimised or not found), each clamped onto the displays; else centred on the
// primary (or first) display's work area; (100, 100) without displays.
QPointF eqWindowPlace(std::optional<QPointF> saved, QSizeF size, std::optional<QRectF> mainBounds,
                      const QList<DisplayInfo>& displays);

// How an opening of the equalizer window ended: shown in its place with the keys; made but closed
// before the opening was done (by the user or the quit), when nothing more is to happen; or with
// no window, when the caller shows the panel another way.
enum class EqWindowOpened { shown, closed, noWindow };

// An edge pull as it started, and where it has come to.
struct EqPull {
    EqEdge edge = EqEdge::right;
    QSizeF grow;
    QPointF cursor;
    QRectF bounds;
};
struct EqPulled {
    QSizeF grow;
    QPointF topLeft;
};
// The growth after the cursor moved to `cursor`: clamped to 0 and to the room (or to the growth
// at the start, when that is larger), the opposite edge staying where it was.
EqPulled eqPulled(const EqPull& pull, QSizeF room, QPointF cursor);

// The equalizer panel in a native window of its own, at most one in the process: moved by the
// panel's header, resized by eight thin handles along its border, its growth and place saved
// through the controller. Everything native goes through the second windows and NativePanel, and
// no native step fails the operation that asks for it. As QML sees it, the singleton `EqWindow`.
// UI thread only.
class EqWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QSizeF grow READ grow NOTIFY growChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY openChanged)

public:
    static constexpr double naturalWidth = 920;
    static constexpr double naturalHeight = 645;
    static constexpr qint64 firstSizeWaitMs = 1000;
    static constexpr qint64 frameWaitMs = 250;
    // What `close` waits for an opening at most: the quit's budget for every second window.
    static constexpr qint64 closeWaitMs = 500;

    static EqWindow& shared();
    static EqWindow* create(QQmlEngine*, QJSEngine*);

    // The second windows to open in and the window's content; set once by the composition root,
    // which also hands the window to EqPopover.
    void setUp(SecondWindows* windows, QQmlComponent* content, ks::Clock& clock);
    static QQmlComponent* makeContent(QQmlEngine& engine, QObject* parent);
    bool available() const;

    // Ends once the window is in its place, has the keys and has drawn there (or after
    // frameWaitMs); a call while an opening is under way ends with that one.
    QCoro::Task<EqWindowOpened> open(EqController& controller);
    QCoro::Task<void> close();
    QCoro::Task<void> popIn();
    bool isOpen() const;
    QSizeF grow() const { return grow_; }
    QSizeF natural() const { return size_ - grow_; }

    // The content's handlers.
    Q_INVOKABLE void sized(QSizeF size);
    Q_INVOKABLE void closeWindow();
    Q_INVOKABLE void popInWindow();
    Q_INVOKABLE void dragStart();
    Q_INVOKABLE void dragUpdate();
    Q_INVOKABLE void dragEnd();
    Q_INVOKABLE void pullStart(int edge);
    Q_INVOKABLE void pullUpdate();
    Q_INVOKABLE void pullEnd();
    Q_INVOKABLE int cursorOf(int edge) const { return eqEdgeFactors(EqEdge(edge)).cursor; }

Q_SIGNALS:
    void growChanged();
    void openChanged();
    void firstSized();

private:
    explicit EqWindow(QObject* parent = nullptr);
    QCoro::Task<EqWindowOpened> opening(QPointer<EqController> controller);
    QPointF place(QSizeF size) const;
    void focus();
    bool windowGone() const;
    void setGrow(QSizeF grow);

    QPointer<SecondWindows> windows_;
    QPointer<QQmlComponent> content_;
    ks::Clock* clock_ = nullptr;
    std::shared_ptr<SecondWindow> window_;
    std::shared_ptr<ks::OneShot> opening_;
    // How the opening under way ended, for those who waited for it.
    std::shared_ptr<EqWindowOpened> openingEnd_;
    QPointer<EqController> controller_;
    bool placed_ = false;
    // Bumped by close: an opening that sees another value stops at its next step.
    int generation_ = 0;
    std::optional<QPointF> dragOrigin_;
    std::optional<QPointF> dragCursor_;
    std::optional<EqPull> pull_;
    QSizeF size_{naturalWidth, naturalHeight};
    QSizeF grow_{0, 0};
    bool sizeKnown_ = false;
};

} // namespace app

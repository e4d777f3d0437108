#pragma once

#include "app/tray/popover_watch.h"
#include "app/tray/tray.h"

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQmlEngine;

namespace ks {
class OneShot;
}

namespace app {

class SecondWindow;
class SecondWindows;
struct SecondWindowOptions;

// The small borderless window beside the tray icon: what plays with its cover, a seek row and
// the transport buttons. Hovering the icon opens it without the focus, and it closes once the
// pointer has left both the icon and the window; a click opens it with the focus, and it closes
// once the focus went elsewhere. The window is made, styled and parked once, hidden, so that an
// opening only places and shows it. UI thread only.
class TrayPopover : public QObject, public TrayPopoverPort {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static constexpr QSizeF defaultSize{300, 220};
    static inline const QString windowTitle = QStringLiteral("Kestrand tray");
    static constexpr qint64 measureStepMs = 20;
    static constexpr int measureSteps = 50;
    static constexpr qint64 styleWaitMs = 150;
    static constexpr qint64 frameWaitMs = 200;
    static constexpr qint64 afterFrameMs = 40;
    static constexpr qint64 focusTickMs = 40;
    static constexpr qint64 pointerTickMs = 100;
    static constexpr double windowSlack = 2;
    static constexpr double iconSlack = 4;
    static inline const QPointF fallbackOrigin{100, 100};

    // What the popover is made with: the tray's operations and the main window's focus. An unset
    // hook does nothing (a focus that cannot be read counts as not focused).
    struct Parts {
        std::function<QCoro::Task<std::optional<QRectF>>()> bounds;
        std::function<QCoro::Task<void>()> artReady;
        std::function<QCoro::Task<void>()> quit;
        std::function<QCoro::Task<void>()> showApp;
        // Opens the window; by default a second window.
        std::function<QCoro::Task<std::shared_ptr<SecondWindow>>(SecondWindowOptions)> openWindow;
        std::function<std::optional<bool>()> mainFocused;
        std::function<void()> focusMain;
        // Where the pointer is on the desktop, logical pixels; by default the system's.
        std::function<std::optional<QPointF>()> cursor;
    };

    TrayPopover(SecondWindows& windows, QQmlComponent* content, Parts parts, ks::Clock& clock = ks::Clock::system(),
                QObject* parent = nullptr);
    ~TrayPopover() override;

    // The content of `TrayPopoverWindow.qml` in that engine.
    static QQmlComponent* makeContent(QQmlEngine& engine, QObject* parent);

    QCoro::Task<void> prepare() override;
    QCoro::Task<void> openOnHover() override;
    QCoro::Task<void> openOnClick() override;
    void hide() override;
    QCoro::Task<void> close() override;
    Q_INVOKABLE void showApp();
    Q_INVOKABLE void quit();
    // The content's laid-out size, reported by the window after each layout that changed it.
    Q_INVOKABLE void measured(double width, double height);

    // 300 wide and as high as the measured content (rounded up); 300 x 220 before a measure.
    QSizeF wanted() const;
    // Where the window's outer top-left goes for a content of the size beside the icon.
    QPointF originFor(QSizeF size) const;

    bool shown() const { return shown_; }
    bool ready() const { return ready_; }
    PopoverMode mode() const { return watch_.mode(); }
    std::optional<QSizeF> measuredSize() const { return measured_; }
    std::optional<QSizeF> appliedSize() const { return applied_; }
    std::optional<QRectF> iconRect() const { return iconRect_; }
    std::shared_ptr<SecondWindow> window() const { return window_; }

Q_SIGNALS:
    void shownChanged();
    // An opening ended with the window on screen (for tests and the benchmark).
    void opened();

private:
    bool live() const;
    void setShown(bool shown);
    QCoro::Task<void> prepareWindow();
    QCoro::Task<void> open(PopoverMode mode);
    void activate();
    void watchFocus();
    void watchPointer();
    void focusTick();
    void pointerTick();
    void fit();
    void onMeasured();
    void gone();
    void stopTimer();
    bool mainFocused() const;

    SecondWindows& windows_;
    QPointer<QQmlComponent> content_;
    Parts parts_;
    ks::Clock& clock_;
    std::shared_ptr<SecondWindow> window_;
    std::shared_ptr<ks::OneShot> opening_;   // the window opening under way
    std::shared_ptr<ks::OneShot> preparing_; // the preparation under way or finished
    bool ready_ = false;
    bool closed_ = false;
    bool shown_ = false;
    bool followMeasures_ = false;
    std::optional<QSizeF> measured_;
    std::optional<QSizeF> applied_;
    std::optional<QRectF> iconRect_;
    PopoverWatch watch_;
    std::unique_ptr<ks::ClockTimer> timer_;
};

} // namespace app

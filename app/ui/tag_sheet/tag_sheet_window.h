#pragma once

#include "app/windows/display_info.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQuickItem;

namespace ks {
class Clock;
}

namespace app {

class AppSettings;
class SecondWindow;
class SecondWindows;

// The tag sheet's own window: sized to the display it opens on, placed where it was last left
// (else centred on the display of the main window), shown only once drawn in its place, and its
// bounds stored in "tagSheet.bounds" once a move or resize has rested and again when it closes.
// At most one is current in the process. Native steps never stop the opening. UI thread only.
class TagSheetWindow : public QObject {
    Q_OBJECT

public:
    static constexpr double defaultWidth = 1240;
    static constexpr double defaultHeight = 780;
    static constexpr double minimumWidth = 760;
    static constexpr double minimumHeight = 420;
    // Kept free of the work area, across and down.
    static constexpr double marginX = 24;
    static constexpr double marginY = 80;
    static constexpr int watchMs = 500;
    static constexpr qint64 settleMs = 150;
    static constexpr qint64 frameWaitMs = 250;
    static constexpr qint64 revealMs = 60;

    struct Options {
        SecondWindows* windows = nullptr;
        AppSettings* settings = nullptr;
        ks::Clock* clock = nullptr;
        QQmlComponent* builder = nullptr; // the window's content
        std::function<void()> onCloseRequested;
        std::function<void()> onGone; // the window disappeared without being closed by the app
    };

    // The size capped to the work area of the display near `near` less the margins, and at least
    // the smallest size (the smallest wins).
    static QSizeF fitSize(QSizeF size, const QList<DisplayInfo>& displays, std::optional<QRectF> near);
    // The top-left of a window of that size: the stored one moved onto its display, else centred
    // on the work area of the display near `near` (else the first).
    static QPointF place(const QList<DisplayInfo>& displays, std::optional<QRectF> near, QSizeF size,
                         std::optional<QPointF> stored);

    // The window shown in its place, or null when it could not be made or went away meanwhile.
    static QCoro::Task<TagSheetWindow*> open(Options options);
    static TagSheetWindow* current();
    // Shows and focuses the current window; false without one.
    static bool bringToFront();
    // Closes the current window; its sheet's edits are dropped without a question.
    static QCoro::Task<void> closeAll();

    ~TagSheetWindow() override;

    bool gone() const;
    // Shown in its place: the opening is over.
    bool placed() const { return watch_.isActive(); }
    QQuickItem* contentItem() const;
    void focus();
    QCoro::Task<void> close();

    // The window's outer top-left with its content size; none while minimised, maximised or gone.
    std::optional<QRectF> where() const;
    // Stores the bounds when they have rested since the last look, or at once when `final`.
    void look(bool final);

signals:
    // The app closes the window (also at quit).
    void closing();

private:
    TagSheetWindow(std::shared_ptr<SecondWindow> window, AppSettings* settings);
    void save(const QRectF& bounds);

    std::shared_ptr<SecondWindow> window_;
    QPointer<AppSettings> settings_;
    std::optional<QRectF> saved_;
    std::optional<QRectF> seen_;
    QTimer watch_;
};

} // namespace app

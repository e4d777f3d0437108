#pragma once

#include "app/tray/tray_icon_backend.h"

#include "ks_core/base/clock.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ks {
class OneShot;
}

namespace app {

class AppSettings;
class PlayerService;
class WindowManagement;
struct Book;

// What the tray asks of its popover: the small window beside the icon.
class TrayPopoverPort {
public:
    virtual ~TrayPopoverPort() = default;
    // Makes the window, hidden, so that the first opening only places and shows it.
    virtual QCoro::Task<void> prepare() = 0;
    virtual QCoro::Task<void> openOnHover() = 0;
    virtual QCoro::Task<void> openOnClick() = 0;
    virtual void hide() = 0;
    virtual QCoro::Task<void> close() = 0;
};

class Tray;

// What the tray is made with: the main window's side as the composition root hands it, and the
// makers of the icon and the popover. An unset hook does nothing (an unset visibility counts as
// visible).
struct TrayParts {
    // Completes when the now-playing art is decoded, after at most 1 s.
    std::function<QCoro::Task<void>()> artReady;
    std::function<std::unique_ptr<TrayIconBackend>()> makeIcon;
    // The popover for the tray, once its icon is up; none where there is no popover.
    std::function<std::unique_ptr<TrayPopoverPort>(Tray&)> makePopover;
    // Second windows are on: a popover can exist (unset: off).
    std::function<bool()> secondWindowsOn;
    std::function<bool()> windowVisible;
    std::function<QCoro::Task<void>()> bringForward;
    // Hides the main window in the tray; throws when it could not.
    std::function<QCoro::Task<void>()> putAway;
    std::function<QCoro::Task<void>()> quit;
    // Tells when the main window is minimised.
    WindowManagement* window = nullptr;
};

// The program's icon in the notification area while "Minimise to tray" or "Close to tray" is on:
// its tooltip follows what plays, a minimise or a close of the main window hides the window
// under it, and a click brings the window back or opens the popover. Show and hide steps run one
// after the other on a chain. One per process, made by the composition root. UI thread only.
class Tray : public QObject {
    Q_OBJECT
    // The tray has started in this run: the settings offer its switches.
    Q_PROPERTY(bool available READ available CONSTANT)
    // The popover that the window content talks to, while there is one.
    Q_PROPERTY(QObject* popoverView READ popoverView NOTIFY popoverChanged)

public:
    static constexpr qsizetype tooltipLimit = 127;
    static constexpr qint64 doubleClickQuietMs = 500;
    static constexpr qint64 closeChainWaitMs = 300;
    // The most a step waits for the one before it.
    static constexpr qint64 stepWaitMs = 5000;
    static inline const QString idleTooltip = QStringLiteral("Kestrand");

    Tray(PlayerService& player, AppSettings& settings, TrayParts parts,
         ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~Tray() override;

    void start();
    QCoro::Task<void> close();
    QCoro::Task<void> showApp();
    QCoro::Task<void> quit();
    // The close hook: true when the window went to the tray and must not close.
    QCoro::Task<bool> closeToTray();
    void onWindowMinimize();
    // The icon's logical rectangle, when the desktop tells it.
    QCoro::Task<std::optional<QRectF>> iconBounds();
    QCoro::Task<void> artReady();

    // The tooltip for what plays: the title (or the book's) and the artist (or the author).
    static QString tooltipFor(const std::optional<ks::Track>& track, const Book* book);
    // Set by the first start for the rest of the process.
    static bool available() { return available_; }

    bool wanted() const { return wanted_; }
    bool up() const { return up_; }
    bool closed() const { return closed_; }
    TrayPopoverPort* popover() const { return popover_.get(); }
    QObject* popoverView() const { return dynamic_cast<QObject*>(popover_.get()); }
    QString lastTooltip() const { return lastTooltip_; }

Q_SIGNALS:
    void popoverChanged();

private:
    bool popoverCounts() const;
    QString tooltipNow() const;
    bool windowVisible() const;
    void sync();
    void appendStep(bool show);
    static QCoro::Task<void> runStep(QPointer<Tray> self, std::shared_ptr<ks::OneShot> previous,
                                     std::shared_ptr<ks::OneShot> done, bool show, ks::Clock& clock);
    QCoro::Task<void> showStep();
    QCoro::Task<void> hideStep();
    QCoro::Task<void> waitForChain(qint64 limitMs);
    void comeUp();
    void ensurePopover();
    void onPlayer();
    void onUp();
    void onAction(TrayAction action);
    void hidePopover();
    QCoro::Task<bool> toTray(std::function<bool()> check);

    static inline bool available_ = false;

    PlayerService& player_;
    AppSettings& settings_;
    TrayParts parts_;
    ks::Clock& clock_;
    std::unique_ptr<TrayIconBackend> icon_;
    std::unique_ptr<TrayPopoverPort> popover_;
    bool started_ = false;
    bool wanted_ = false;
    bool up_ = false;
    bool closed_ = false;
    std::shared_ptr<ks::OneShot> chain_;
    QString lastTooltip_;
    qint64 clickQuietUntil_ = std::numeric_limits<qint64>::min();
    std::vector<QMetaObject::Connection> listening_;
};

} // namespace app

#include "app/tray/tray.h"

#include "app/books/book.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/windows/window_management.h"

#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

namespace app {
namespace {

QCoro::Task<void> nothingToWaitFor() { co_return; }

QCoro::Task<void> awaitQuietly(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

Tray::Tray(PlayerService& player, AppSettings& settings, TrayParts parts, ks::Clock& clock, QObject* parent)
    : QObject(parent), player_(player), settings_(settings), parts_(std::move(parts)), clock_(clock) {
    chain_ = std::make_shared<ks::OneShot>();
    chain_->signal();
}

Tray::~Tray() {
    for (const QMetaObject::Connection& connection : listening_) disconnect(connection);
}

QString Tray::tooltipFor(const std::optional<ks::Track>& track, const Book* book) {
    if (!track) return idleTooltip;
    const QString first = book ? book->title : track->title;
    const QString second = (book ? book->author : track->artistName).trimmed();
    const QString text = second.isEmpty() ? first : first + QStringLiteral(" · ") + second;
    if (text.size() <= tooltipLimit) return text;
    qsizetype keep = tooltipLimit - 1;
    // Never half of a character outside the basic plane before the ellipsis.
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + QStringLiteral("…");
}

QString Tray::tooltipNow() const {
    const BookPlayer* books = player_.books();
    const Book* book = books && books->book() ? &*books->book() : nullptr;
    return tooltipFor(player_.current(), book);
}

bool Tray::popoverCounts() const { return parts_.secondWindowsOn && parts_.secondWindowsOn(); }

bool Tray::windowVisible() const { return !parts_.windowVisible || parts_.windowVisible(); }

void Tray::start() {
    available_ = true;
    if (started_ || closed_) return;
    started_ = true;
    listening_.push_back(connect(&settings_, &AppSettings::changed, this, &Tray::sync));
    listening_.push_back(connect(&player_, &PlayerService::changed, this, &Tray::onPlayer));
    if (parts_.window)
        listening_.push_back(connect(parts_.window, &WindowManagement::minimised, this, &Tray::onWindowMinimize));
    sync();
}

void Tray::sync() {
    if (closed_) return;
    const bool wanted = settings_.minimiseToTray() || settings_.closeToTray();
    if (wanted == wanted_) return;
    wanted_ = wanted;
    appendStep(wanted);
}

void Tray::appendStep(bool show) {
    std::shared_ptr<ks::OneShot> previous = chain_;
    auto done = std::make_shared<ks::OneShot>();
    chain_ = done;
    ks::runDetached(runStep(this, std::move(previous), std::move(done), show, clock_), QStringLiteral("Tray: "));
}

QCoro::Task<void> Tray::runStep(QPointer<Tray> self, std::shared_ptr<ks::OneShot> previous,
                                std::shared_ptr<ks::OneShot> done, bool show, ks::Clock& clock) {
    if (!previous->signalled()) co_await ks::OneShot::wait(previous, clock, stepWaitMs);
    try {
        if (self) {
            QCoro::Task<void> step = show ? self->showStep() : self->hideStep();
            co_await std::move(step);
        }
    } catch (...) {
        ks::debugLog(QStringLiteral("Tray: ") + ks::messageOf(std::current_exception()));
    }
    done->signal();
}

QCoro::Task<void> Tray::waitForChain(qint64 limitMs) {
    std::shared_ptr<ks::OneShot> last = chain_;
    if (!last->signalled()) co_await ks::OneShot::wait(last, clock_, limitMs);
}

QCoro::Task<void> Tray::showStep() {
    if (!icon_) {
        icon_ = parts_.makeIcon ? parts_.makeIcon() : nullptr;
        if (!icon_) throw ks::Error(QStringLiteral("there is no tray icon on this desktop."));
        icon_->onAction = [this](TrayAction action) { onAction(action); };
        icon_->onUp = [this] { onUp(); };
    }
    if (!wanted_ || closed_) co_return;
    QPointer<Tray> self(this);
    lastTooltip_ = tooltipNow();
    QCoro::Task<bool> showing = icon_->show(popoverCounts(), lastTooltip_);
    const bool shown = co_await std::move(showing);
    if (!self) co_return;
    if (!shown) {
        ks::debugLog(QStringLiteral("Tray: the icon could not be put up"));
        co_return;
    }
    if (!closed_) comeUp();
}

QCoro::Task<void> Tray::hideStep() {
    QPointer<Tray> self(this);
    up_ = false;
    if (std::unique_ptr<TrayPopoverPort> popover = std::move(popover_)) {
        Q_EMIT popoverChanged();
        QCoro::Task<void> closing = awaitQuietly(popover->close());
        co_await std::move(closing);
        if (!self) co_return;
    }
    if (icon_) {
        QCoro::Task<void> hiding = icon_->hide();
        co_await std::move(hiding);
        if (!self) co_return;
    }
    try {
        if (!windowVisible()) {
            QCoro::Task<void> showing = showApp();
            co_await std::move(showing);
        }
    } catch (...) {
    }
}

void Tray::comeUp() {
    up_ = true;
    ensurePopover();
}

void Tray::ensurePopover() {
    if (!popoverCounts() || !icon_ || popover_ || closed_ || !parts_.makePopover) return;
    popover_ = parts_.makePopover(*this);
    if (popover_) Q_EMIT popoverChanged();
    if (popover_) ks::runDetached(popover_->prepare(), QStringLiteral("Tray: "));
}

void Tray::onPlayer() {
    if (!wanted_ || closed_ || !icon_) return;
    const QString tooltip = tooltipNow();
    if (tooltip == lastTooltip_) return;
    lastTooltip_ = tooltip;
    icon_->setTooltip(tooltip);
}

void Tray::onUp() {
    if (wanted_ && !closed_) comeUp();
}

void Tray::hidePopover() {
    if (popover_) popover_->hide();
}

void Tray::onAction(TrayAction action) {
    if (closed_ || !wanted_) return;
    if (!up_) comeUp(); // an event from the icon proves that it is there
    TrayPopoverPort* popover = popoverCounts() ? popover_.get() : nullptr;
    switch (action) {
    case TrayAction::hover:
        if (popover) ks::runDetached(popover->openOnHover(), QStringLiteral("Tray: "));
        break;
    case TrayAction::hoverEnd:
        break;
    case TrayAction::click:
    case TrayAction::menu:
        if (clock_.monotonicMs() < clickQuietUntil_) break;
        if (popover) ks::runDetached(popover->openOnClick(), QStringLiteral("Tray: "));
        else if (action == TrayAction::click) ks::runDetached(showApp(), QStringLiteral("Tray: "));
        break;
    case TrayAction::doubleClick:
        // The single click that comes with a double click opens nothing.
        clickQuietUntil_ = clock_.monotonicMs() + doubleClickQuietMs;
        hidePopover();
        ks::runDetached(showApp(), QStringLiteral("Tray: "));
        break;
    }
}

QCoro::Task<void> Tray::showApp() {
    hidePopover();
    if (!parts_.bringForward) co_return;
    try {
        QCoro::Task<void> bringing = parts_.bringForward();
        co_await std::move(bringing);
    } catch (...) {
    }
}

QCoro::Task<void> Tray::quit() {
    hidePopover();
    if (!parts_.quit) co_return;
    QCoro::Task<void> quitting = parts_.quit();
    co_await std::move(quitting);
}

QCoro::Task<std::optional<QRectF>> Tray::iconBounds() {
    if (!icon_) co_return std::nullopt;
    QCoro::Task<std::optional<QRectF>> asking = icon_->bounds();
    co_return co_await std::move(asking);
}

QCoro::Task<void> Tray::artReady() {
    if (!parts_.artReady) co_return;
    QCoro::Task<void> waiting = parts_.artReady();
    co_await std::move(waiting);
}

QCoro::Task<bool> Tray::closeToTray() {
    if (!wanted_ || closed_ || !settings_.closeToTray()) co_return false;
    AppSettings* settings = &settings_;
    QCoro::Task<bool> going = toTray([settings] { return settings->closeToTray(); });
    co_return co_await std::move(going);
}

void Tray::onWindowMinimize() {
    if (!wanted_ || closed_ || !settings_.minimiseToTray()) return;
    AppSettings* settings = &settings_;
    auto going = [](QCoro::Task<bool> task) -> QCoro::Task<void> { co_await std::move(task); };
    ks::runDetached(going(toTray([settings] { return settings->minimiseToTray(); })), QStringLiteral("Tray: "));
}

QCoro::Task<bool> Tray::toTray(std::function<bool()> check) {
    QPointer<Tray> self(this);
    QCoro::Task<void> settled = waitForChain(stepWaitMs);
    co_await std::move(settled);
    if (!self) co_return false;
    const auto holds = [&] { return self && wanted_ && up_ && !closed_ && icon_ && check(); };
    if (!holds()) co_return false;
    QCoro::Task<bool> asking = icon_->onScreen();
    const bool onScreen = co_await std::move(asking);
    if (onScreen && holds()) {
        hidePopover();
        if (!parts_.putAway) co_return false;
        bool away = true;
        try {
            QCoro::Task<void> putting = parts_.putAway();
            co_await std::move(putting);
        } catch (...) {
            away = false;
        }
        co_return away;
    }
    ks::debugLog(QStringLiteral("Tray: no icon to hide under, the window left as usual"));
    co_return false;
}

QCoro::Task<void> Tray::close() {
    if (closed_) co_return;
    QPointer<Tray> self(this);
    closed_ = true;
    up_ = false;
    for (const QMetaObject::Connection& connection : listening_) disconnect(connection);
    listening_.clear();
    QCoro::Task<void> settled = waitForChain(closeChainWaitMs);
    co_await std::move(settled);
    if (!self) co_return;
    std::unique_ptr<TrayPopoverPort> popover = std::move(popover_);
    if (popover) Q_EMIT popoverChanged();
    // Both at once: the popover's window closes while the icon goes.
    QCoro::Task<void> popoverClosed = awaitQuietly(popover ? popover->close() : nothingToWaitFor());
    QCoro::Task<void> iconHidden = awaitQuietly(icon_ ? icon_->hide() : nothingToWaitFor());
    co_await std::move(popoverClosed);
    co_await std::move(iconHidden);
}

} // namespace app

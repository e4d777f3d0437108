/*
 * Turns the state of the player's book side into button texts and flags, and menu entries into
 * script values for QML. No player state is cached: the getters ask the player anew, so its change
 * signal is simply passed on as this object's own. Player and library are held weakly, and the
 * getters fall back to plain values once the player is gone. The menu methods need the script
 * engine this object belongs to and return undefined without one.
 */
#include "app/ui/library/books/book_controls_model.h"

#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/library/books/book_labels.h"
#include "app/ui/library/books/book_menus.h"
#include "app/ui/library/common/library_view.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <cmath>

namespace app {

BookControlsModel::BookControlsModel(QObject* parent) : QObject(parent) {}

QObject* BookControlsModel::service() const { return player_.data(); }

void BookControlsModel::setService(QObject* service) { setPlayer(qobject_cast<PlayerService*>(service)); }

void BookControlsModel::setPlayer(PlayerService* player) {
    if (player == player_) return;
    // The old player is cut off first, or its changes would still be reported next to those of the
    // new one.
    disconnect(watch_);
    player_ = player;
    if (player) watch_ = connect(player, &PlayerService::changed, this, &BookControlsModel::changed);
    Q_EMIT serviceChanged();
    Q_EMIT changed();
}

QObject* BookControlsModel::library() const { return library_.data(); }

void BookControlsModel::setLibrary(QObject* library) {
    auto* view = qobject_cast<LibraryView*>(library);
    if (view == library_) return;
    library_ = view;
    Q_EMIT serviceChanged();
}

bool BookControlsModel::book() const { return player_ && player_->books() && player_->books()->book(); }

double BookControlsModel::speed() const { return book() ? player_->books()->speed() : 1.0; }

QString BookControlsModel::speedText() const { return BookLabels::speedShort(speed()); }

// The difference is compared with a tolerance because a speed computed from wheel steps may miss
// 1.0 by a rounding error.
bool BookControlsModel::speedActive() const { return std::abs(speed() - 1.0) > BookLabels::sameSpeed; }

bool BookControlsModel::sleepActive() const { return player_ && BookLabels::sleepLabel(*player_).has_value(); }

QString BookControlsModel::sleepTip() const {
    const std::optional<QString> label = player_ ? BookLabels::sleepLabel(*player_) : std::nullopt;
    if (!label) return QStringLiteral("Sleep timer");
    const bool chapter = player_->books() && player_->books()->sleepsAtChapterEnd();
    // The chapter label is lowered to read on after the colon, "Sleep timer: end of chapter"; a
    // time stays as it is, "Sleep timer: 12 min".
    return QStringLiteral("Sleep timer: ") + (chapter ? label->toLower() : *label);
}

void BookControlsModel::wheel(bool up) {
    if (!book()) return;
    ks::runDetached(player_->setSpeed(BookLabels::wheelSpeed(speed(), up)), QStringLiteral("setting the speed failed: "));
}

QJSValue BookControlsModel::speedMenu() {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, player_ ? BookMenus::speedEntries(*player_) : QList<FxMenuEntry>());
}

QJSValue BookControlsModel::sleepMenu() {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, player_ ? BookMenus::sleepEntries(*player_) : QList<FxMenuEntry>());
}

QJSValue BookControlsModel::bookMenu(const QJSValue& navigator) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    QList<FxMenuEntry> entries;
    if (player_) {
        LibraryContext context = library_ ? library_->context() : LibraryContext{};
        // Gaps in the library's context are filled from this player, so the entries have a player
        // to act on even when no library is set.
        if (!context.player) context.player = player_;
        if (!context.books) context.books = player_->books();
        QJSValue given = navigator;
        if (given.isCallable()) given = given.call();
        std::optional<PageNavigator> pages;
        if (QObject* object = given.toQObject()) {
            // The page opener can be destroyed while the menu is open, so the navigator looks it
            // up through a weak pointer at the time of use.
            const QPointer<QObject> held = object;
            pages = PageNavigator([held] { return held.data(); });
        }
        entries = BookMenus::bookMenu(context, *player_, pages);
    }
    return FxMenuScript::toScript(*engine, entries);
}

} // namespace app

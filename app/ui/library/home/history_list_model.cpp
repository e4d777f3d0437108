/*
 * Keeps the rows of the play history in step with the stores, plays a row again and builds its
 * menu. setStores() looks up the history, the player and the app state and ties their changed()
 * signals to refresh(). That method builds the lines anew, passes them to show() and sets a timer
 * for the next midnight. Texts are worked out when a view asks for them, with day labels measured
 * against the today_ that refresh() last stored.
 */
#include "app/ui/library/home/history_list_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/library/track_lists/track_menus.h"
#include "ks_core/base/detached_task.h"

#include <QDateTime>
#include <QJSEngine>
#include <QQmlEngine>

namespace app {

HistoryListModel::HistoryListModel(QObject* parent) : KeyedListModel(parent), clock_(&ks::Clock::system()) {}

HistoryListModel::~HistoryListModel() = default;

QObject* HistoryListModel::stores() const { return stores_.data(); }

void HistoryListModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // Null or an object of another type is ignored, and the present stores stay.
    if (!tree || tree == stores_) return;
    stores_ = tree;
    history_ = tree->reachAs<PlayHistory>("PlayHistory");
    player_ = tree->reachAs<PlayerService>("PlayerService");
    state_ = tree->reachAs<AppState>("AppState");
    for (QObject* object : std::initializer_list<QObject*>{history_, player_, state_}) listen(object);
    Q_EMIT storesChanged();
    refresh();
}

QObject* HistoryListModel::library() const { return library_.data(); }

void HistoryListModel::setLibrary(QObject* library) {
    auto* view = qobject_cast<LibraryView*>(library);
    // Unlike in setStores(), null or another type clears the library, and menuEntries() is then
    // empty. The rows are not refreshed, because they come from the app state's library.
    if (view == library_) return;
    library_ = view;
    Q_EMIT storesChanged();
}

void HistoryListModel::listen(QObject* object) {
    // The string form of connect lets one method serve three unrelated types. The signal is looked
    // up by name at run time, so a renamed changed() would still compile and merely warn.
    if (object) connect(object, SIGNAL(changed()), this, SLOT(refresh()));
}

void HistoryListModel::setFlat(bool flat) {
    if (flat == flat_) return;
    flat_ = flat;
    Q_EMIT layoutChanged();
}

void HistoryListModel::setRoomy(bool roomy) {
    if (roomy == roomy_) return;
    roomy_ = roomy;
    Q_EMIT layoutChanged();
}

void HistoryListModel::setClock(ks::Clock& clock) {
    clock_ = &clock;
    // The old timer came from the previous clock; refresh() makes another from the new one. The
    // clock is kept by address and must outlive its use here.
    midnight_.reset();
    refresh();
}

void HistoryListModel::refresh() {
    const bool wasEmpty = empty();
    const CombinedBackend* backend = state_ ? state_->library() : nullptr;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_->nowMs()).toLocalTime();
    const QDate today = now.date();
    show(HistoryList::items(HistoryList::shown(history_, player_, backend)));
    // When the day turns, a heading keeps its date and key while its label goes from "Today" to
    // "Yesterday", so views are told to read the label again. today_ is stored first because they
    // may do so during the signal.
    if (today != today_) {
        today_ = today;
        if (!rows().isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows().size()) - 1), {labelRole});
    }
    // The headings read again when the day turns.
    if (!midnight_) {
        midnight_ = clock_->makeTimer();
        midnight_->onTimeout = [this] { refresh(); };
    }
    const qint64 toMidnight = now.msecsTo(QDateTime(today.addDays(1), QTime(0, 0)));
    // The extra second lands the timer inside the new day: at 23:59:59.500 toMidnight is 500, so
    // it waits 1500 ms. The floor of 1000 prevents a rapid series of refreshes.
    midnight_->start(std::max<qint64>(1000, toMidnight + 1000));
    // Sent only when the list becomes empty or stops being so, not for every new row.
    if (wasEmpty != empty()) Q_EMIT changed();
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    return {{kindRole, "kind"},   {labelRole, "label"}, {firstRole, "first"}, {titleRole, "title"},
            {artistRole, "artist"}, {timeRole, "time"},   {coverRole, "cover"}};
}

QString HistoryListModel::keyOf(const HistoryList::Item& item) const {
    if (item.day) return QStringLiteral("day.") + item.day->toString(Qt::ISODate);
    // The address tells two plays of the same track apart, which a track id could not.
    return QStringLiteral("play.") + QString::number(quintptr(item.play.get()), 16);
}

QVariant HistoryListModel::valueOf(const HistoryList::Item& item, int row, int role) const {
    switch (role) {
    case kindRole: return item.day ? QStringLiteral("day") : QStringLiteral("play");
    case labelRole: return item.day ? HistoryList::dayLabel(*item.day, today_) : QString();
    case firstRole: return row == 0;
    case titleRole: return item.play ? item.play->track.title : QString();
    case artistRole: return item.play ? item.play->track.artistName : QString();
    case timeRole: return item.play ? HistoryList::timeOf(*item.play) : QString();
    case coverRole: {
        const CombinedBackend* backend = state_ ? state_->library() : nullptr;
        if (!item.play || !backend || !item.play->track.thumb) return QString();
        const std::optional<QUrl> address = backend->imageUri(*item.play->track.thumb, coverSize);
        return address ? address->toString() : QString();
    }
    default: return {};
    }
}

PlayPtr HistoryListModel::playAt(int row) const {
    if (row < 0 || row >= rows().size()) return nullptr;
    // A heading's play is null, so callers treat headings and rows out of range alike.
    return rows().at(row).play;
}

void HistoryListModel::play(int row) {
    const PlayPtr played = playAt(row);
    CombinedBackend* backend = state_ ? state_->library() : nullptr;
    if (!played || !backend || !player_) return;
    ks::runDetached(player_->playNow(backend, played->track), QStringLiteral("playing from the history failed: "));
}

QList<FxMenuEntry> HistoryListModel::menuEntries(int row, QObject* navigator) const {
    const PlayPtr played = playAt(row);
    if (!played || !library_) return {};
    const LibraryContext context = library_->context();
    // The menu's actions may run after the rows have changed, so they hold the play itself and a
    // guarded history pointer, not the row number.
    const QPointer<PlayHistory> history = history_;
    FxMenuEntry remove{.label = removeLabel(), .icon = QStringLiteral("x")};
    remove.destructive = true;
    remove.onTap = [history, played] {
        if (history) history->remove(played);
    };
    const auto playNow = [context, track = played->track] {
        if (context.player)
            ks::runDetached(context.player->playNow(context.library(), track), QStringLiteral("play failed: "));
    };
    TrackMenuOptions options;
    if (navigator) {
        const QPointer<QObject> pages = navigator;
        options.navigator = PageNavigator([pages] { return pages.data(); });
    }
    options.tail = {remove};
    return trackMenu(context, played->track, playNow, options);
}

QJSValue HistoryListModel::menu(int row, const QJSValue& navigator) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    QJSValue given = navigator;
    // A function is called first to get the page opener. Anything that is not a QObject becomes
    // null, and the menu is then built without a navigator.
    if (given.isCallable()) given = given.call();
    return FxMenuScript::toScript(*engine, menuEntries(row, given.toQObject()));
}

} // namespace app

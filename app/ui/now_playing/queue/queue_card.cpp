/*
 * Gathers what the player, the play history, the bookshelf and the library say into one snapshot
 * that the getters read, and passes user actions on to the player or the history. Setting the
 * store tree finds the stores and connects their changed() to refresh(), which rebuilds the
 * snapshot and the rows. Actions on the player run as detached tasks and leave the snapshot alone,
 * so the card follows once a store signals.
 */
#include "app/ui/now_playing/queue/queue_card.h"

#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/book_player.h"
#include "app/playback/play_history.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/library/home/history_list.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/library/track_lists/track_menus.h"
#include "app/ui/now_playing/bar/now_playing_art.h"
#include "app/ui/now_playing/queue/queue_clicks.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace app {

QString QueueCardModel::noteFor(bool endless, bool repeatAll, const std::optional<QString>& soleSource) {
    if (endless) return QStringLiteral("Endless: another random track is added as each one plays.");
    if (!repeatAll) return QString();
    // An empty label counts as none; otherwise the note would begin with a bare space.
    const QString label = soleSource && !soleSource->isEmpty() ? *soleSource : QStringLiteral("The queue");
    return label + QStringLiteral(" starts again from the top.");
}

QueueCardModel::QueueCardModel(QObject* parent)
    : QObject(parent), clicks_(&QueueClicks::shared()), rows_(std::make_unique<UpcomingRows>()) {}

QueueCardModel::~QueueCardModel() = default;

QObject* QueueCardModel::stores() const { return stores_.data(); }

void QueueCardModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // Null or an object of another type is ignored, so a tree once set stays until another one
    // replaces it.
    if (!tree || tree == stores_) return;
    stores_ = tree;
    player_ = tree->reachAs<PlayerService>("PlayerService");
    history_ = tree->reachAs<PlayHistory>("PlayHistory");
    shelf_ = tree->reachAs<Bookshelf>("Bookshelf");
    state_ = tree->reachAs<AppState>("AppState");
    // A store the tree does not give is null here and listen() skips it; refresh() checks each
    // pointer again before use.
    for (QObject* object : std::initializer_list<QObject*>{player_, history_, shelf_, state_}) listen(object);
    Q_EMIT storesChanged();
    refresh();
}

QObject* QueueCardModel::library() const { return library_.data(); }

void QueueCardModel::setLibrary(QObject* library) {
    auto* view = qobject_cast<LibraryView*>(library);
    // Unlike the store tree, the library can be taken away: null or a foreign object clears it,
    // and the row menu is then empty.
    if (view == library_) return;
    library_ = view;
    Q_EMIT storesChanged();
}

void QueueCardModel::listen(QObject* object) {
    // Connecting by signal name lets one function serve four store classes, since QObject itself
    // declares no changed(). The name is looked up at run time, so a store without that signal
    // fails only with a warning.
    if (object) connect(object, SIGNAL(changed()), this, SLOT(refresh()));
}

void QueueCardModel::setView(const QString& view) {
    const QueueView next = queueViewFromString(view).value_or(QueueView::queue);
    if (next == view_) return;
    view_ = next;
    // No emit is needed here: the history view gives the history face and the queue view never
    // does, so a new view makes the snapshot differ.
    refresh();
}

void QueueCardModel::setWithNowPlaying(bool on) {
    if (on == withNowPlaying_) return;
    withNowPlaying_ = on;
    // This flag is not part of the snapshot, so refresh() would not notice it and the setter has
    // to emit by itself. The three setters below do the same.
    Q_EMIT changed();
}

void QueueCardModel::setWithPlayingFrom(bool on) {
    if (on == withPlayingFrom_) return;
    withPlayingFrom_ = on;
    Q_EMIT changed();
}

void QueueCardModel::setFlat(bool on) {
    if (on == flat_) return;
    flat_ = on;
    Q_EMIT changed();
}

void QueueCardModel::setRoomy(bool on) {
    if (on == roomy_) return;
    roomy_ = on;
    Q_EMIT changed();
}

void QueueCardModel::refresh() {
    Shown s;
    const CombinedBackend* library = state_ ? state_->library() : nullptr;
    const bool bookPlaying = player_ && player_->books() && player_->books()->book();
    // A playing audiobook makes the bookshelf available even while its list is empty.
    s.bookshelf = shelf_ && (bookPlaying || !shelf_->books().isEmpty());
    // This call also updates the remembered pick, so it is more than a query.
    s.face = faces_.face(view_, s.bookshelf, bookPlaying);
    // The same list is what clearHistory() removes, so the clear button is enabled exactly when
    // this build found plays to clear.
    s.history = !HistoryList::shown(history_, player_, library).isEmpty();
    QList<QueueEntryPtr> upcoming;
    if (player_) {
        if (const QueueEntryPtr current = player_->queueEntry()) {
            s.current = true;
            s.nowTitle = current->track.title;
            s.nowArtist = current->track.artistName;
            if (const std::optional<QUrl> cover = NowPlayingArt::artFor(library, current->track.thumb))
                s.nowCover = cover->toString();
        }
        s.moving = player_->playing() && !bookPlaying;
        upcoming = player_->upcoming();
        s.upcoming = int(upcoming.size());
        // A new context starts with the first rows again.
        const QString context = player_->contextLabel();
        // lastContext_ starts without a value, so the first context counts as new even when its
        // label is empty.
        if (lastContext_ != context) {
            lastContext_ = context;
            limit_ = firstLimit;
        }
        s.note = noteFor(player_->endless(), player_->repeat() == RepeatMode::all, player_->soleSource());
        s.from = PlayingFrom::of(*player_);
    }
    // The limit belongs to the snapshot because loading more may change nothing else: with 60
    // upcoming, going from 25 to 30 rows must still emit changed() so that "+35 more" becomes "+30
    // more".
    s.limit = limit_;
    QList<UpcomingRow> rows;
    const int shown = std::min(s.upcoming, limit_);
    rows.reserve(shown);
    for (int i = 0; i < shown; ++i) rows.append(UpcomingRow::of(*upcoming.at(i), library));
    // The rows are outside the snapshot and are handed over before the comparison. A reorder can
    // leave the snapshot equal, and returning first would then keep the old order on screen.
    rows_->showRows(std::move(rows));
    if (s == shown_) return;
    shown_ = std::move(s);
    Q_EMIT changed();
}

QString QueueCardModel::title() const {
    switch (shown_.face) {
    case QueueFace::history: return QStringLiteral("History");
    case QueueFace::bookshelf: return QStringLiteral("Bookshelf");
    case QueueFace::queue: return QStringLiteral("Queue");
    }
    // Reached only by a value outside the enum. Having no default case lets the compiler warn when
    // a new face is not handled.
    return QStringLiteral("Queue");
}

QString QueueCardModel::faceSwitchTip() const {
    return shown_.face == QueueFace::bookshelf ? QStringLiteral("Show the queue") : QStringLiteral("Show the bookshelf");
}

QString QueueCardModel::historyTip() const {
    return shown_.face == QueueFace::history ? QStringLiteral("Back to the queue") : QStringLiteral("History");
}

QVariant QueueCardModel::nowDecodeWidth() const {
    const int width = shown_.nowCover.isEmpty() ? 0 : NowPlayingArt::artDecodeWidth(QUrl(shown_.nowCover));
    // An invalid QVariant reaches QML as undefined, which a binding can tell apart from a real
    // width.
    return width > 0 ? QVariant(width) : QVariant();
}

QString QueueCardModel::noteIcon() const {
    if (noteText().isEmpty()) return QString();
    return player_ && player_->endless() ? QStringLiteral("shuffle") : QStringLiteral("repeat");
}

bool QueueCardModel::footerShown() const {
    return shown_.face == QueueFace::queue && shown_.current && withPlayingFrom_ && shown_.from.has_value();
}

void QueueCardModel::flipFace() {
    if (!faceSwitch()) return;
    // flip() only records the pick; the refresh() after it turns the pick into the face shown.
    faces_.flip(shown_.face);
    refresh();
}

void QueueCardModel::clearQueue() {
    if (player_ && clearQueueEnabled())
        ks::runDetached(player_->clearUpcoming(), QStringLiteral("clearing the queue failed: "));
}

void QueueCardModel::clearHistory() {
    if (!history_) return;
    // Only the plays the card shows: the history of sources that are not here now stays.
    const QList<PlayPtr> removed =
        history_->clearPlays(HistoryList::shown(history_, player_, state_ ? state_->library() : nullptr));
    // Without a toast to show, the plays are cleared all the same, just without an undo.
    if (removed.isEmpty() || !library_ || !library_->context().undoToast) return;
    const LibraryContext& context = library_->context();
    // The deadline is on the monotonic clock, so setting the system time does not move it: at
    // 10000 ms it is 16000.
    const qint64 deadline = (context.clock ? *context.clock : ks::Clock::system()).monotonicMs() + undoMs;
    // The undo may run after the card is gone, so it captures the removed plays and a weak pointer
    // to the history, not this.
    const QPointer<PlayHistory> history = history_;
    context.undoToast(deadline, historyCleared(), [history, removed] {
        if (history) history->restore(removed);
    });
}

void QueueCardModel::loadMore() {
    if (moreCount() <= 0) return;
    // Past the check above, shownRows() equals the limit. With 27 upcoming it goes from 25 to 30,
    // all 27 rows show, and further calls do nothing.
    limit_ = shownRows() + moreStep;
    refresh();
}

bool QueueCardModel::click(qint64 entryId) {
    // The click is noted before the player is checked, so it counts for the double-click memory
    // even without a player.
    if (!clicks_->click(entryId) || !player_) return false;
    ks::runDetached(player_->skipTo(entryId), QStringLiteral("playing from the queue failed: "));
    return true;
}

void QueueCardModel::remove(qint64 entryId) {
    if (player_) ks::runDetached(player_->remove(entryId), QStringLiteral("removing from the queue failed: "));
}

void QueueCardModel::move(int from, int to) {
    const int shown = shownRows();
    // Both places must lie within the rows shown: with 40 upcoming and a limit of 25, a drop at 25
    // is refused.
    if (!player_ || from == to || from < 0 || to < 0 || from >= shown || to >= shown) return;
    ks::runDetached(player_->moveUpcoming(from, to), QStringLiteral("moving in the queue failed: "));
}

QueueEntryPtr QueueCardModel::upcomingEntry(qint64 entryId) const {
    // Searches the player's current list, not the rows, so an entry that has left the queue
    // meanwhile gives null.
    if (!player_) return nullptr;
    for (const QueueEntryPtr& entry : player_->upcoming())
        if (entry->id == entryId) return entry;
    return nullptr;
}

QList<FxMenuEntry> QueueCardModel::rowMenuEntries(qint64 entryId, QObject* navigator) const {
    const QueueEntryPtr entry = upcomingEntry(entryId);
    if (!entry || !library_) return {};
    const LibraryContext context = library_->context();
    // The actions may run long after the menu was built, so they hold a weak player and the
    // entry's id, and do nothing once the player is gone.
    const QPointer<PlayerService> player = player_;
    const auto skipTo = [player, entryId] {
        if (player) ks::runDetached(player->skipTo(entryId), QStringLiteral("playing from the queue failed: "));
    };
    FxMenuEntry remove;
    remove.label = removeLabel();
    remove.icon = QStringLiteral("x");
    remove.destructive = true;
    remove.onTap = [player, entryId] {
        if (player) ks::runDetached(player->remove(entryId), QStringLiteral("removing from the queue failed: "));
    };
    TrackMenuOptions options;
    if (navigator) {
        const QPointer<QObject> pages = navigator;
        options.navigator = PageNavigator([pages] { return pages.data(); });
    }
    // Play next gets its own handler here, which passes on the queue entry itself and reports a
    // failure as a failed move.
    options.instead.insert(PlayAction::playNext, [player, entry] {
        if (player) ks::runDetached(player->playNextEntry(entry), QStringLiteral("moving in the queue failed: "));
    });
    options.tail = {remove};
    return trackMenu(context, entry->track, skipTo, options);
}

QObject* QueueCardModel::navigatorOf(const QJSValue& navigator) const {
    QJSValue given = navigator;
    // A function is called anew for each menu, so it can give the page opener of that moment. A
    // result that wraps no QObject becomes null, and the menu is built without a navigator.
    if (given.isCallable()) given = given.call();
    return given.toQObject();
}

QJSValue QueueCardModel::rowMenu(qint64 entryId, const QJSValue& navigator) {
    // The engine is known only for an object that QML created or was given; without one the menu
    // is undefined.
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, rowMenuEntries(entryId, navigatorOf(navigator)));
}

QJSValue QueueCardModel::nowPlayingMenu(const QJSValue& navigator) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    QList<FxMenuEntry> entries;
    const QueueEntryPtr current = player_ ? player_->queueEntry() : nullptr;
    const std::optional<ks::Track> track = current ? std::optional<ks::Track>(current->track) : std::nullopt;
    if (track && library_ && library_->context().library()) {
        std::optional<PageNavigator> opener;
        if (const QPointer<QObject> pages = navigatorOf(navigator)) opener = PageNavigator([pages] { return pages.data(); });
        // The app:: prefix is needed because this method hides the free function of the same name.
        entries = app::nowPlayingMenu(library_->context().menu, *track, opener);
    }
    return FxMenuScript::toScript(*engine, entries);
}

} // namespace app

/*
 * Feeds the sidebar in QML with its sections, playlists, pinned radios, foot and menus.
 * `setStores` hands over the store tree once; from then on a change in any connected store leads
 * to `refresh`, which works everything out again and emits a signal only for the parts that
 * differ. User actions go the other way: they start a save in a store and leave the rows alone,
 * and the store's `changed` signal brings the new state back through `refresh`. The search for
 * book libraries runs in the background and calls `refresh` again when it finds some.
 */
#include "app/ui/shell/sidebar_model.h"

#include "app/books/bookshelf.h"
#include "app/state/app_settings.h"
#include "app/state/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/saved_radios.h"
#include "app/smart/smart_playlists.h"
#include "app/core/combined/combined_backend.h"
#include "app/store_tree.h"
#include "app/theme/fx_theme.h"
#include "app/ui/fx/fx_menu_script.h"
#include "app/ui/shell/sidebar_foot.h"
#include "app/ui/shell/sidebar_sections.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QDeadlineTimer>
#include <QJSEngine>
#include <QQmlEngine>

namespace app {

namespace {

// Gives null when the tree's object is not a `T`, so each store is checked before use. The name
// must match the class asked for, since the cast cannot find an object under another name.
template <typename T>
T* reach(StoreTree& tree, const char* type) {
    return qobject_cast<T*>(tree.reach(QString::fromLatin1(type)));
}

// Callers don't wait for the save, and its outcome does not come back to them.
void saveQuietly(QCoro::Task<void> task) { ks::runDetached(std::move(task), QStringLiteral("sidebar setting not saved: ")); }

// A monotonic clock, so a change of the system time neither stretches nor cuts short the back-off
// and the double click. The value has no meaning as a date.
qint64 steadyNowMs() { return QDeadlineTimer::current().deadline(); }

QVariantMap tipMap(const FootTip& tip) {
    return {{QStringLiteral("title"), tip.title}, {QStringLiteral("text"), tip.text}};
}

} // namespace

// Runs once without stores, so that the rows which need no data are there before `setStores` is
// called.
SidebarModel::SidebarModel(QObject* parent) : QObject(parent) { refresh(); }

SidebarModel::~SidebarModel() = default;

QObject* SidebarModel::stores() const { return stores_; }
QObject* SidebarModel::appState() const { return state_; }
QObject* SidebarModel::filter() const { return filter_; }
QObject* SidebarModel::settings() const { return settings_; }

// Takes the first valid tree only; another type or a second tree is ignored, which keeps the
// connections below from being made twice.
void SidebarModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (!tree || stores_) return;
    stores_ = tree;
    settings_ = reach<AppSettings>(*tree, "AppSettings");
    state_ = reach<AppState>(*tree, "AppState");
    filter_ = reach<LibraryFilter>(*tree, "LibraryFilter");
    shelf_ = reach<Bookshelf>(*tree, "Bookshelf");
    artistsPass_ = tree->reach(QStringLiteral("ArtistsPass"));
    playlistsStore_ = reach<PlaylistsStore>(*tree, "PlaylistsStore");
    smart_ = reach<SmartPlaylists>(*tree, "SmartPlaylists");
    savedRadios_ = reach<SavedRadios>(*tree, "SavedRadios");
    // These connections come before the load below, so a change emitted while loading is not
    // missed.
    if (playlistsStore_) connect(playlistsStore_, &PlaylistsStore::changed, this, &SidebarModel::refresh);
    if (smart_) connect(smart_, &SmartPlaylists::changed, this, &SidebarModel::refresh);
    if (savedRadios_) connect(savedRadios_, &SavedRadios::changed, this, &SidebarModel::refresh);
    // The playlists are read once; a failed read leaves them as they are.
    if (playlistsStore_ && state_ && state_->library()) {
        // The lambda captures nothing and takes its values as parameters: those are copied into
        // the coroutine's frame, whereas captures would die with the lambda object at the end of
        // this block while the load is still waiting.
        auto load = [](QPointer<PlaylistsStore> store, CombinedBackend* combined) -> QCoro::Task<void> {
            try {
                co_await store->load(*combined);
            } catch (...) {
                ks::debugLog(QStringLiteral("sidebar playlists not read: ") + ks::messageOf(std::current_exception()));
            }
        };
        load(playlistsStore_, state_->library());
    }
    if (settings_) connect(settings_, &AppSettings::changed, this, &SidebarModel::refresh);
    if (state_) connect(state_, &AppState::changed, this, &SidebarModel::refresh);
    if (filter_) connect(filter_, &LibraryFilter::changed, this, &SidebarModel::refresh);
    if (shelf_) connect(shelf_, &Bookshelf::changed, this, &SidebarModel::refresh);
    Q_EMIT storesChanged();
    refresh();
}

// Unknown names and the current section are ignored, so QML may set the same value again without
// causing signals.
void SidebarModel::setSection(const QString& name) {
    const std::optional<NavSection> section = enumFromString<NavSection>(name);
    if (!section || *section == section_) return;
    section_ = *section;
    Q_EMIT sectionChanged();
    refresh(); // the current section may bring its own row
}

void SidebarModel::setNarrow(bool narrow) {
    if (narrow == narrow_) return;
    narrow_ = narrow;
    updateForm();
}

// A narrow window collapses the sidebar whatever the setting says, and the setting itself stays
// untouched for when there is room again.
bool SidebarModel::collapsed() const { return narrow_ || (settings_ && settings_->sidebarCollapsed()); }

// Compares the present form with the one last reported. `jump_` records what caused the latest
// change: true for the window's width, false for the setting. Widening a narrow window with the
// setting off gives collapsed false and `jump_` true; collapsing by the setting afterwards gives
// collapsed true and `jump_` false.
void SidebarModel::updateForm() {
    const bool setting = settings_ && settings_->sidebarCollapsed();
    const bool wasCollapsed = seenSetting_.value_or(false) || seenNarrow_;
    const bool wasJump = jump_;
    // The width is tested first, so it decides when both changed since the last call.
    if (narrow_ != seenNarrow_) jump_ = true;
    else if (seenSetting_ && *seenSetting_ != setting) jump_ = false;
    // The first call always reports, as there is nothing to compare with. A setting changed while
    // narrow leaves the sidebar collapsed but may still flip `jump_`, which is reported too.
    const bool changed = !seenSetting_ || wasCollapsed != collapsed() || wasJump != jump_;
    seenSetting_ = setting;
    seenNarrow_ = narrow_;
    if (changed) Q_EMIT formChanged();
}

// Takes the tagged libraries only if they are known for the current library version. Until then
// `hasBooks` relies on the settings and the shelf.
NavInputs SidebarModel::inputs() const {
    NavInputs in{settings_, state_, filter_, shelf_, std::nullopt};
    if (state_ && state_->library()) in.taggedBooks = TaggedBooks::shared().known(state_->library(), state_->libraryVersion());
    return in;
}

// Safe to call often, as each part compares before it emits. The background question comes last
// because its answer calls this method again; by then the answer is stored, so the second round
// starts no new read.
void SidebarModel::refresh() {
    updateForm();
    const QList<NavSection> shown = navSections(inputs(), section_);
    if (shown != shown_) {
        shown_ = shown;
        Q_EMIT sectionsChanged();
    }
    // One list lets a single comparison cover the whole foot. Without settings and in a wide
    // window it is {1, 0, 20, 0}: open, no scope, 20 bands, not collapsed.
    const QList<int> foot{analyzerOpen(), analyzerScope(), analyzerBands(), collapsed()};
    if (foot != seenFoot_) {
        seenFoot_ = foot;
        Q_EMIT footChanged();
    }
    updatePlaylists();
    updateRadios();
    askTaggedBooks();
}

void SidebarModel::setPlaylistId(const QString& id) {
    if (id == playlistId_) return;
    playlistId_ = id;
    Q_EMIT playlistIdChanged();
}

// A saved order counts even if it is an empty list; only its absence means there is none.
bool SidebarModel::ownOrder() const { return playlistsStore_ && playlistsStore_->savedOrder().has_value(); }

// For example 12, smart and playing give "Smart playlist · 12 tracks · playing"; 0 gives "0
// tracks".
QString SidebarModel::playlistTip(qint64 count, bool smart, bool playing) {
    QString line = count == 1 ? QStringLiteral("1 track") : QStringLiteral("%1 tracks").arg(count);
    if (smart) line.prepend(QStringLiteral("Smart playlist · "));
    if (playing) line.append(QStringLiteral(" · playing"));
    return line;
}

void SidebarModel::updatePlaylists() {
    QVariantList rows;
    QStringList ids;
    if (playlistsStore_) {
        // Stays unset when no library is selected, which is not the same as an empty selection.
        std::optional<QSet<QString>> selection;
        if (filter_ && filter_->selected()) {
            const QStringList& items = filter_->selected()->items();
            selection = QSet<QString>(items.begin(), items.end());
        }
        const CombinedBackend* combined = state_ ? state_->library() : nullptr;
        for (const ks::Playlist& playlist : playlistsStore_->visibleFor(selection)) {
            // The playlist's own flag is enough; the smart store is asked only when that is off
            // and a library is there.
            const bool smart = playlist.smart || (smart_ && combined && smart_->isSmart(*combined, playlist));
            const QString name = playlist.title;
            ids << playlist.id;
            rows.append(QVariantMap{{QStringLiteral("id"), playlist.id},
                                    {QStringLiteral("name"), name},
                                    {QStringLiteral("count"), playlist.trackCount},
                                    {QStringLiteral("smart"), smart},
                                    {QStringLiteral("tip"), playlistTip(playlist.trackCount, smart, false)}});
        }
    }
    const bool order = ownOrder();
    // The order flag is compared as well, because saving or dropping an own order can leave the
    // rows just as they were. `playlistIds_` needs no check of its own, since each row carries its
    // id.
    if (rows == playlists_ && order == seenOwnOrder_) return;
    playlists_ = rows;
    playlistIds_ = ids;
    seenOwnOrder_ = order;
    Q_EMIT playlistsChanged();
}

void SidebarModel::sortAToZ() {
    if (playlistsStore_) playlistsStore_->sortAToZ();
}

// Both positions count the visible rows, and `to` is where the playlist ends up: moving 0 to 2 in
// a, b, c gives b, c, a. Positions out of range are refused because `QList::move` requires valid
// ones. The store receives the visible ids only.
void SidebarModel::movePlaylist(int from, int to) {
    if (!playlistsStore_ || from == to || from < 0 || to < 0 || from >= playlistIds_.size() || to >= playlistIds_.size())
        return;
    QStringList ids = playlistIds_;
    ids.move(from, to);
    playlistsStore_->reorder(ids);
}

void SidebarModel::updateRadios() {
    // Holds id and name, so a renamed radio is reported as well as one pinned, unpinned or moved.
    QList<std::pair<QString, QString>> pinned;
    if (savedRadios_ && state_ && state_->library()) {
        for (const SavedRadio& radio : savedRadios_->visibleFor(*state_->library(), ownOrder()))
            if (radio.pinned) pinned.append({radio.id, radio.name});
    }
    if (pinned == radios_) return;
    radios_ = pinned;
    Q_EMIT radiosChanged();
}

QVariantList SidebarModel::radios() const {
    QVariantList rows;
    for (const auto& [id, name] : radios_)
        rows.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return rows;
}

// Starts a genre read only when `ask` would really make one; otherwise each `refresh` would start
// a coroutine for nothing.
void SidebarModel::askTaggedBooks() {
    if (!state_ || !state_->library()) return;
    CombinedBackend* combined = state_->library();
    const qint64 version = state_->libraryVersion();
    const qint64 now = steadyNowMs();
    // One read at a time, and none again soon after a failure.
    if (!TaggedBooks::shared().wouldRead(combined, version, now)) return;
    // Nothing is captured here either, for the same reason as in `setStores`. The model is held by
    // a `QPointer` because it may be destroyed before the read ends.
    auto run = [](QPointer<SidebarModel> self, CombinedBackend* combined, qint64 version, qint64 now) -> QCoro::Task<void> {
        const QSet<QString> found = co_await TaggedBooks::shared().ask(combined, version, now);
        // An empty answer cannot add the books row, so it needs no refresh.
        if (self && !found.isEmpty()) self->refresh();
    };
    run(this, combined, version, now);
}

// `name` identifies the section and is what `setSection` and `navMenu` take; `label` is only for
// display.
QVariantList SidebarModel::sections() const {
    QVariantList rows;
    for (const NavSection section : shown_) {
        const NavLabel label = navLabelOf(section);
        rows.append(QVariantMap{{QStringLiteral("name"), toString(section)},
                                {QStringLiteral("label"), label.label},
                                {QStringLiteral("glyph"), label.glyph}});
    }
    return rows;
}

// The positions count the shown rows, so the shown list goes along with them for the settings to
// place the move in the full order.
void SidebarModel::moveSection(int from, int to) {
    if (!settings_) return;
    saveQuietly(settings_->moveNav(shown_, from, to));
}

// Returns an undefined value when the name is unknown or the model belongs to no JavaScript
// engine, as when it is created in plain C++.
QJSValue SidebarModel::navMenu(const QString& name) {
    QJSEngine* engine = qjsEngine(this);
    const std::optional<NavSection> section = enumFromString<NavSection>(name);
    if (!engine || !section) return QJSValue();
    return FxMenuScript::toScript(*engine, navMenuEntries(*section));
}

// Builds the menu from top to bottom: actions for this row, a switch for each section with a page,
// then the general entries. The row list is worked out here and copied into the actions, so a tap
// moves the row within the list the menu was built from.
QList<FxMenuEntry> SidebarModel::navMenuEntries(NavSection row) {
    if (!settings_) return {};
    const std::optional<NavSection> section = row;
    AppSettings* s = settings_;
    const NavInputs in = inputs();
    const QList<NavSection> shown = navSections(in, section_);
    // Is -1 when the row is not shown; then neither move gets an action. With five rows, index 0
    // has no move up and index 4 no move down, though both entries stay in the menu.
    const int index = int(shown.indexOf(*section));
    const QString label = navLabelOf(*section).label;
    QList<FxMenuEntry> menu;
    FxMenuEntry up{.label = QStringLiteral("Move %1 up").arg(label), .icon = QStringLiteral("chevronUp")};
    if (index >= 1) up.onTap = [s, shown, index] { saveQuietly(s->moveNav(shown, index, index - 1)); };
    FxMenuEntry down{.label = QStringLiteral("Move %1 down").arg(label), .icon = QStringLiteral("chevronDown")};
    if (index >= 0 && index < shown.size() - 1) down.onTap = [s, shown, index] { saveQuietly(s->moveNav(shown, index, index + 1)); };
    const NavSection hidden = *section;
    FxMenuEntry hide{.label = QStringLiteral("Hide %1").arg(label), .icon = QStringLiteral("eyeOff")};
    hide.onTap = [s, hidden] { saveQuietly(s->setNavShown(hidden, false)); };
    menu << up << down << hide << FxMenuEntry::dividerLine();
    // Goes through the full order and not just the shown rows, so that a hidden section can be
    // switched on again.
    for (const NavSection each : s->navOrder()) {
        if (!navHasPage(in, each, section_)) continue;
        FxMenuEntry line{.label = navLabelOf(each).label};
        line.led = FxMenuEntry::Led{FxTheme::standard().colors().accent, 8, s->navShows(each)};
        // Reads the state at the moment of the tap, so it flips the setting as it then is and not
        // as it was when the menu opened.
        line.onTap = [s, each] { saveQuietly(s->setNavShown(each, !s->navShows(each))); };
        menu << line;
    }
    menu << FxMenuEntry::dividerLine();
    FxMenuEntry reset{.label = QStringLiteral("Reset pages"), .icon = QStringLiteral("reset")};
    reset.onTap = [s] { saveQuietly(s->resetNav()); };
    menu << reset;
    FxMenuEntry settings{.label = QStringLiteral("Nav settings…"), .icon = QStringLiteral("gear")};
    QPointer<SidebarModel> self(this);
    settings.onTap = [self] {
        if (self) Q_EMIT self->settingsAsked(QStringLiteral("nav.sections"));
    };
    menu << settings;
    return menu;
}

QJSValue SidebarModel::analyzerMenu() {
    QJSEngine* engine = qjsEngine(this);
    if (!engine || !settings_) return QJSValue();
    // The `app::` is needed: inside the class the plain name means this method, which hides the
    // free function.
    return FxMenuScript::toScript(*engine, app::analyzerMenu(*settings_, collapsed()));
}

// Without settings the analyzer counts as open, with no scope and 20 bands. The scope is also off
// while collapsed, though its setting is kept.
bool SidebarModel::analyzerOpen() const { return !settings_ || settings_->analyzerOpen(); }
bool SidebarModel::analyzerScope() const { return settings_ && settings_->analyzerScope() && !collapsed(); }
int SidebarModel::analyzerBands() const { return settings_ ? settings_->analyzerBands() : 20; }

void SidebarModel::toggleAnalyzer() {
    if (settings_) saveQuietly(settings_->setAnalyzerOpen(!settings_->analyzerOpen()));
}

void SidebarModel::flipScope() {
    // Refused while collapsed, since the scope reads as off there and the user would change a
    // setting without seeing it.
    if (settings_ && !collapsed()) saveQuietly(settings_->setAnalyzerScope(!settings_->analyzerScope()));
}

void SidebarModel::toggleCollapsed() {
    // Past the narrow check `collapsed()` equals the setting, so its negation flips the setting.
    // In a narrow window the tap would change nothing visible.
    if (settings_ && !narrow_) saveQuietly(settings_->setSidebarCollapsed(!collapsed()));
}

QVariantMap SidebarModel::footHeights(double below) const {
    const FootHeights heights = FootHeights::of(collapsed(), below);
    return {{QStringLiteral("closed"), heights.closed}, {QStringLiteral("open"), heights.open}};
}

QVariantMap SidebarModel::analyzerTip() const { return tipMap(app::analyzerTip(analyzerOpen())); }

QVariantMap SidebarModel::collapseTip() const {
    // Passes the width and the setting separately, because `collapsed()` alone does not tell which
    // of them is the cause.
    return tipMap(app::collapseTip(collapsed(), narrow_, settings_ && settings_->sidebarCollapsed()));
}

// Each click is passed on, also one on the radio already selected, since the second click of a
// pair lands there. The time goes from milliseconds to microseconds: 250 becomes 250000.
bool SidebarModel::clickRadio(const QString& radioId, qint64 nowMs) {
    const bool twice = radioClicks_.clickAt(radioId, nowMs * 1000);
    if (selectedRadio_ != radioId) {
        selectedRadio_ = radioId;
        Q_EMIT selectedRadioChanged();
    }
    return twice;
}

bool SidebarModel::clickRadio(const QString& radioId) { return clickRadio(radioId, steadyNowMs()); }

} // namespace app

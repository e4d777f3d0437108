/*
 * Turns notices from the stores into the values the sidebar binds to, and the user's clicks, drags
 * and menu picks into calls on those stores. setStores finds the stores in the tree and connects
 * them; apart from the player's, their notices run refresh, which compares the form, sections,
 * foot, playlists, radios and playback with what was last kept and signals the parts that differ.
 * Writes take the other way: a setting is saved in a detached task, and the shown state follows
 * through the store's changed notice. The stores are weak pointers and may be null, so they are
 * tested before use. Ids coming from QML are looked up in the lists last shown.
 */
#include "app/ui/shell/sidebar/sidebar_model.h"

#include "app/books/bookshelf.h"
#include "app/playback/player_service.h"
#include "app/playback/queue_entry.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/saved_radios.h"
#include "app/smart/smart_playlists.h"
#include "app/core/combined/combined_backend.h"
#include "app/start/store_tree.h"
#include "app/crash/text_scrubber.h"
#include "app/theme/fx_theme.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/radios/radio_actions.h"
#include "app/ui/shell/sidebar/sidebar_foot.h"
#include "app/ui/shell/sidebar/sidebar_sections.h"
#include "app/visualizer/sidebar/analyzer_meters_view.h"
#include "ks_core/base/count_text.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QDeadlineTimer>
#include <QJSEngine>
#include <QQmlEngine>

namespace app {

namespace {

// The tree is asked by class name and answers with a plain object; qobject_cast gives null when
// there is none or when it is of another type. The name and T must therefore agree, or the store
// silently counts as absent.
template <typename T>
T* reach(StoreTree& tree, const char* type) {
    return qobject_cast<T*>(tree.reach(QString::fromLatin1(type)));
}

// Takes over the task of a settings write, so the caller goes on without waiting for it. Nothing
// in the model is changed here; the new value arrives with AppSettings::changed.
void saveSidebarQuietly(QCoro::Task<void> task) { ks::runDetached(std::move(task), QStringLiteral("sidebar setting not saved: ")); }

// Milliseconds on the monotonic clock, not the time of day, so a change of the system's time
// doesn't disturb the waits measured with it. Only differences between two readings mean
// something.
qint64 steadyNowMs() { return QDeadlineTimer::current().deadline(); }

QVariantMap tipMap(const FootTip& tip) {
    return {{QStringLiteral("title"), tip.title}, {QStringLiteral("text"), tip.text}};
}

} // namespace

// The first refresh runs without stores. It records the starting form and foot, against which
// later refreshes compare.
SidebarModel::SidebarModel(QObject* parent, const ks::Clock& clock) : QObject(parent), clicks_(clock) { refresh(); }

SidebarModel::~SidebarModel() = default;

// These getters stand here and not in the header because turning the pointers into QObject needs
// the full classes, which the header only declares.
QObject* SidebarModel::stores() const { return stores_; }
QObject* SidebarModel::appState() const { return state_; }
QObject* SidebarModel::filter() const { return filter_; }
QObject* SidebarModel::settings() const { return settings_; }
QObject* SidebarModel::player() const { return player_; }

void SidebarModel::setLibraryView(LibraryView* view) {
    if (view == view_) return;
    view_ = view;
    Q_EMIT libraryViewChanged();
}

// Takes the first valid tree and ignores later ones as well as objects of another type, so the
// connections below are made once and no notice arrives twice.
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
    player_ = reach<PlayerService>(*tree, "PlayerService");
    equalizer_ = tree->reach(QStringLiteral("EqController"));
    // The player tells of every step of playback; only the marks follow it.
    if (player_) connect(player_, &PlayerService::changed, this, &SidebarModel::updatePlayback);
    if (playlistsStore_) connect(playlistsStore_, &PlaylistsStore::changed, this, &SidebarModel::refresh);
    if (smart_) connect(smart_, &SmartPlaylists::changed, this, &SidebarModel::refresh);
    if (savedRadios_) connect(savedRadios_, &SavedRadios::changed, this, &SidebarModel::refresh);
    // The playlists are read once; a failed read leaves them as they are.
    if (playlistsStore_ && state_ && state_->library()) {
        // The lambda captures nothing and gets all it needs as parameters: a coroutine keeps its
        // parameters while suspended, but captures would be gone with this local lambda. Nobody
        // waits for the task, so errors have to end in its own catch.
        auto load = [](QPointer<PlaylistsStore> store, CombinedBackend* combined) -> QCoro::Task<void> {
            try {
                co_await store->load(*combined);
            } catch (...) {
                ks::debugLog(QStringLiteral("sidebar playlists not read: ") +
                             scrub(ks::messageOf(std::current_exception())));
            }
        };
        load(playlistsStore_, state_->library());
    }
    if (settings_) connect(settings_, &AppSettings::changed, this, &SidebarModel::refresh);
    if (state_) connect(state_, &AppState::changed, this, &SidebarModel::refresh);
    if (filter_) connect(filter_, &LibraryFilter::changed, this, &SidebarModel::refresh);
    if (shelf_) connect(shelf_, &Bookshelf::changed, this, &SidebarModel::refresh);
    // Announced before the refresh, so that bindings hold the new stores by the time the notices
    // about sections, playlists and radios arrive.
    Q_EMIT storesChanged();
    refresh();
}

// A name that is no section is ignored, and the current one stays.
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
    updateFoot(); // the analyzer draws the meters in the collapsed form
}

// A narrow window collapses the sidebar whatever the setting says. Without settings and with a
// wide window it is full.
bool SidebarModel::collapsed() const { return narrow_ || (settings_ && settings_->sidebarCollapsed()); }

// Decides whether the width jumps or animates by finding which of the two causes moved since the
// last call. If the window turns narrow while the setting is off, narrow_ is true and seenNarrow_
// false, so jump_ is set and the width goes from 232 to 56 at once. A later change of the setting
// clears jump_. The seen values are stored before the signal, so a handler that leads back here
// finds nothing new.
void SidebarModel::updateForm() {
    const bool setting = settings_ && settings_->sidebarCollapsed();
    const bool wasCollapsed = seenSetting_.value_or(false) || seenNarrow_;
    const bool wasJump = jump_;
    if (narrow_ != seenNarrow_) jump_ = true;
    else if (seenSetting_ && *seenSetting_ != setting) jump_ = false;
    // The narrow flag is shown too (the collapse button's state), also while it leaves the form.
    const bool changed = !seenSetting_ || wasCollapsed != collapsed() || wasJump != jump_ || seenNarrow_ != narrow_;
    seenSetting_ = setting;
    seenNarrow_ = narrow_;
    if (changed) Q_EMIT formChanged();
}

// Takes what is already known of the tagged books and never waits. taggedBooks stays unset without
// a library; askTaggedBooks starts the read that fills it.
NavInputs SidebarModel::inputs() const {
    NavInputs in{settings_, state_, filter_, shelf_, std::nullopt};
    if (state_ && state_->library()) in.taggedBooks = TaggedBooks::shared().known(state_->library(), state_->libraryVersion());
    return in;
}

// Playlists and radios come before playback, because updatePlayback searches the ids and radios
// these two have just stored. In the other order the marks would be matched against the old lists.
void SidebarModel::refresh() {
    updateForm();
    const QList<NavSection> shown = navSections(inputs(), section_);
    if (shown != shown_) {
        shown_ = shown;
        Q_EMIT sectionsChanged();
    }
    updateFoot();
    updatePlaylists();
    updateRadios();
    updatePlayback();
    askTaggedBooks();
}

// The list holds everything that counts as a change of the foot. A new foot property has to be
// part of it, directly or through analyzerParams, or its change sends no footChanged.
void SidebarModel::updateFoot() {
    const QVariantList foot{analyzerOpen(), collapsed(), analyzerParams()};
    if (foot == seenFoot_) return;
    seenFoot_ = foot;
    Q_EMIT footChanged();
}

void SidebarModel::setPlaylistId(const QString& id) {
    if (id == playlistId_) return;
    playlistId_ = id;
    Q_EMIT playlistIdChanged();
}

bool SidebarModel::ownOrder() const { return playlistsStore_ && playlistsStore_->savedOrder().has_value(); }

// Builds the line around the count: with the count text "12 tracks", a smart playlist that plays
// gives "Smart playlist · 12 tracks · playing".
QString SidebarModel::playlistTip(qint64 count, bool smart, bool playing) {
    QString line = ks::countText(count, QStringLiteral("track"), QStringLiteral("tracks"));
    if (smart) line.prepend(QStringLiteral("Smart playlist · "));
    if (playing) line.append(QStringLiteral(" · playing"));
    return line;
}

// Fills three lists in the same order: the rows for QML, the records for the menus and the ids for
// moves and playback marks. They are replaced together, so a row's index means the same playlist
// in all three.
void SidebarModel::updatePlaylists() {
    QVariantList rows;
    QStringList ids;
    QList<ks::Playlist> shown;
    if (playlistsStore_) {
        // Unset means that no filter is selected, which is not the same as a selection with no
        // items.
        std::optional<QSet<QString>> selection;
        if (filter_ && filter_->selected()) {
            // Kept in a local so that both iterators of the set below come from the same list.
            const QStringList items = filter_->selected()->items();
            selection = QSet<QString>(items.begin(), items.end());
        }
        const CombinedBackend* combined = state_ ? state_->library() : nullptr;
        for (const ks::Playlist& playlist : playlistsStore_->visibleFor(selection)) {
            // The smart store is asked only when the record itself doesn't say smart, and only
            // with a library at hand.
            const bool smart = playlist.smart || (smart_ && combined && smart_->isSmart(*combined, playlist));
            QString cover;
            if (combined && playlist.thumb)
                if (const std::optional<QUrl> address = combined->imageUri(*playlist.thumb, 64)) cover = address->toString();
            ids << playlist.id;
            shown << playlist;
            // Both tips are made in advance, so starting or stopping playback changes no row: the
            // list stays as it is and only playbackChanged goes out.
            rows.append(QVariantMap{{QStringLiteral("id"), playlist.id},
                                    {QStringLiteral("name"), playlist.title},
                                    {QStringLiteral("smart"), smart},
                                    {QStringLiteral("cover"), cover},
                                    {QStringLiteral("playlist"), playlistMap(playlist)},
                                    {QStringLiteral("tip"), playlistTip(playlist.trackCount, smart, false)},
                                    {QStringLiteral("playingTip"), playlistTip(playlist.trackCount, smart, true)}});
        }
    }
    const bool order = ownOrder();
    // The own-order flag is compared too, since it is announced by the same signal and can change
    // while the rows stay equal.
    if (rows == playlists_ && order == seenOwnOrder_) return;
    playlists_ = rows;
    shownPlaylists_ = shown;
    playlistIds_ = ids;
    seenOwnOrder_ = order;
    Q_EMIT playlistsChanged();
}

void SidebarModel::sortAToZ() {
    if (playlistsStore_) playlistsStore_->sortAToZ();
}

// Places outside the shown list are refused, as QList::move needs valid ones. With A, B, C, D, a
// move from 0 to 2 gives B, C, A, D. Only a copy is changed; the shown order follows when the
// store reports its change.
void SidebarModel::movePlaylist(int from, int to) {
    if (!playlistsStore_ || from == to || from < 0 || to < 0 || from >= playlistIds_.size() || to >= playlistIds_.size())
        return;
    QStringList ids = playlistIds_;
    ids.move(from, to);
    playlistsStore_->reorder(ids);
}

// Without a library the list becomes empty. The playlists' own-order flag also goes into the
// radios' order, so a switch to or from A to Z has to pass through here as well, which refresh
// sees to.
void SidebarModel::updateRadios() {
    QList<SavedRadio> pinned;
    if (savedRadios_ && state_ && state_->library()) {
        for (const SavedRadio& radio : savedRadios_->visibleFor(*state_->library(), ownOrder()))
            if (radio.pinned) pinned.append(radio);
    }
    if (pinned == radios_) return;
    radios_ = pinned;
    Q_EMIT radiosChanged();
}

QVariantList SidebarModel::radios() const {
    QVariantList rows;
    for (const SavedRadio& radio : radios_)
        rows.append(QVariantMap{{QStringLiteral("id"), radio.id},
                                {QStringLiteral("name"), radio.name},
                                {QStringLiteral("tip"), radioTip(false)},
                                {QStringLiteral("liveTip"), radioTip(true)}});
    return rows;
}

QString SidebarModel::radioTip(bool live) {
    return live ? QStringLiteral("Radio · playing") : QStringLiteral("Radio · double-click to play");
}

// Runs at each notice of the player, so it works out all three marks first and signals only if one
// differs. Without a player they fall back to empty ids and not playing.
void SidebarModel::updatePlayback() {
    QString from;
    QString live;
    bool playing = false;
    if (player_) {
        // The queue's context is told by its id, never by its label: two playlists, or a
        // playlist and an album, may share a name.
        const std::optional<QString> context = player_->hasQueue() ? player_->contextId() : std::nullopt;
        // Only the playlists on show are searched. If a filter hides the one the queue plays from,
        // the id stays empty and no row is marked.
        if (context)
            for (const QString& id : std::as_const(playlistIds_))
                if (playlistContextId(id) == *context) {
                    from = id;
                    break;
                }
        live = RadioActions::liveAmong(*player_, radios_);
        // A loaded audiobook doesn't count as playing here, even while it runs.
        playing = player_->playing() && !player_->audiobookLoaded();
    }
    if (from == playingPlaylist_ && live == liveRadio_ && playing == playing_) return;
    playingPlaylist_ = from;
    liveRadio_ = live;
    playing_ = playing;
    Q_EMIT playbackChanged();
}

// Finds only pinned radios on show. The answer is a copy, so it stays valid when a refresh
// replaces radios_.
std::optional<SavedRadio> SidebarModel::radioNamed(const QString& id) const {
    for (const SavedRadio& radio : radios_)
        if (radio.id == id) return radio;
    return std::nullopt;
}

// The engine exists only once this object is known to QML. Without it the answer is undefined,
// while playlistMenuEntries works without an engine.
QJSValue SidebarModel::playlistMenu(const QString& playlistId) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return QJSValue();
    return FxMenuScript::toScript(*engine, playlistMenuEntries(playlistId));
}

// Gives an empty menu without a library view or for an id no longer on show. The app:: below is
// needed, because inside the class the plain name would find the member playlistMenu.
QList<FxMenuEntry> SidebarModel::playlistMenuEntries(const QString& playlistId) const {
    if (!view_) return {};
    for (const ks::Playlist& playlist : shownPlaylists_)
        if (playlist.id == playlistId) return app::playlistMenu(view_->context().menu, playlist);
    return {};
}

// An unknown id or a missing view makes this do nothing. The start runs detached, so the call
// returns before the radio plays.
void SidebarModel::playRadio(const QString& radioId) {
    const std::optional<SavedRadio> radio = radioNamed(radioId);
    if (!radio || !view_) return;
    ks::runDetached(RadioActions::play(view_->context(), *radio), QStringLiteral("radio start failed: "));
}

QJSValue SidebarModel::radioMenu(const QString& radioId) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return QJSValue();
    return FxMenuScript::toScript(*engine, radioMenuEntries(radioId));
}

QList<FxMenuEntry> SidebarModel::radioMenuEntries(const QString& radioId) const {
    const std::optional<SavedRadio> radio = radioNamed(radioId);
    if (!radio || !view_) return {};
    return RadioActions::menu(view_->context(), *radio);
}

// Ends each refresh and may lead to another one, when the answer arrives. wouldRead is tested
// first, so a refresh with nothing to read starts no task.
void SidebarModel::askTaggedBooks() {
    if (!state_ || !state_->library()) return;
    CombinedBackend* combined = state_->library();
    const qint64 version = state_->libraryVersion();
    const qint64 now = steadyNowMs();
    // One read at a time, and none again soon after a failure.
    if (!TaggedBooks::shared().wouldRead(combined, version, now)) return;
    // The model may be destroyed during the wait, so it is held weakly and tested afterwards. As
    // in setStores, the values are parameters and not captures.
    auto run = [](QPointer<SidebarModel> self, CombinedBackend* combined, qint64 version, qint64 now) -> QCoro::Task<void> {
        const QSet<QString> found = co_await TaggedBooks::shared().ask(combined, version, now);
        // An empty answer adds no tagged book, so it brings no refresh.
        if (self && !found.isEmpty()) self->refresh();
    };
    run(this, combined, version, now);
}

// The name is the key that setSection and navMenu turn back into a section; the label is only for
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

// Both places count in shown_, so that list goes along with them. The row order here stays until
// the settings report the change.
void SidebarModel::moveSection(int from, int to) {
    if (!settings_) return;
    saveSidebarQuietly(settings_->moveNav(shown_, from, to));
}

QJSValue SidebarModel::navMenu(const QString& name) {
    QJSEngine* engine = qjsEngine(this);
    const std::optional<NavSection> section = enumFromString<NavSection>(name);
    if (!engine || !section) return QJSValue();
    return FxMenuScript::toScript(*engine, navMenuEntries(*section));
}

// Builds the menu for one row: move and hide for that row, then a switch for each section that has
// a page, then the reset and, where a dialog exists, the settings entry.
QList<FxMenuEntry> SidebarModel::navMenuEntries(NavSection row) {
    if (!settings_) return {};
    const std::optional<NavSection> section = row;
    AppSettings* s = settings_;
    const NavInputs in = inputs();
    // Worked out anew and not taken from shown_, so the places fit the settings as they are when
    // the menu opens.
    const QList<NavSection> shown = navSections(in, section_);
    const int index = int(shown.indexOf(*section));
    const QString label = navLabelOf(*section).label;
    QList<FxMenuEntry> menu;
    FxMenuEntry up{.label = QStringLiteral("Move %1 up").arg(label), .icon = QStringLiteral("chevronUp")};
    // An entry without onTap has no action. With three sections, place 0 gets no move up and place
    // 2 no move down; a row not on show has index -1 and gets neither. The list is captured by
    // value, so a tap uses the same places the menu was built with.
    if (index >= 1) up.onTap = [s, shown, index] { saveSidebarQuietly(s->moveNav(shown, index, index - 1)); };
    FxMenuEntry down{.label = QStringLiteral("Move %1 down").arg(label), .icon = QStringLiteral("chevronDown")};
    if (index >= 0 && index < shown.size() - 1) down.onTap = [s, shown, index] { saveSidebarQuietly(s->moveNav(shown, index, index + 1)); };
    const NavSection hidden = *section;
    FxMenuEntry hide{.label = QStringLiteral("Hide %1").arg(label), .icon = QStringLiteral("eyeOff")};
    hide.onTap = [s, hidden] { saveSidebarQuietly(s->setNavShown(hidden, false)); };
    menu << up << down << hide << FxMenuEntry::dividerLine();
    for (const NavSection each : s->navOrder()) {
        if (!navHasPage(in, each, section_)) continue;
        FxMenuEntry line{.label = navLabelOf(each).label};
        line.led = FxMenuEntry::Led{FxTheme::standard().colors().accent, 8, s->navShows(each)};
        // The light shows the state at the time the menu was built, but the tap reads navShows
        // again and flips what holds then.
        line.onTap = [s, each] { saveSidebarQuietly(s->setNavShown(each, !s->navShows(each))); };
        menu << line;
    }
    menu << FxMenuEntry::dividerLine();
    FxMenuEntry reset{.label = QStringLiteral("Reset pages"), .icon = QStringLiteral("reset")};
    reset.onTap = [s] { saveSidebarQuietly(s->resetNav()); };
    menu << reset;
    // Without a settings dialog to open there is no entry for it.
    if (!settingsAvailable_) return menu;
    FxMenuEntry settings{.label = QStringLiteral("Nav settings…"), .icon = QStringLiteral("gear")};
    // The menu entry can outlive the model, so its action holds the model weakly.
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
    return FxMenuScript::toScript(*engine, app::analyzerMenu(*settings_, collapsed()));
}

// Counts as open while there are no settings.
bool SidebarModel::analyzerOpen() const { return !settings_ || settings_->analyzerOpen(); }

// Form and scope come from the model's own answers and not straight from the settings, since a
// narrow window changes both. Without settings the other fields keep the defaults of
// AnalyzerParams.
QVariantMap SidebarModel::analyzerParams() const {
    AnalyzerParams params;
    params.collapsed = collapsed();
    params.scope = analyzerScope();
    if (settings_) {
        params.speed = settings_->analyzerSpeed();
        params.peakHold = settings_->analyzerPeaks();
        params.colors = settings_->analyzerColors();
        params.meter = settings_->analyzerMeter();
        params.range = settings_->analyzerRange();
        params.bands = settings_->analyzerBands();
        params.postEq = settings_->analyzerPostEq();
    }
    return analyzerParamsMap(params);
}
// The collapsed form has no scope. The saved choice stays untouched and applies again in the full
// form.
bool SidebarModel::analyzerScope() const { return settings_ && settings_->analyzerScope() && !collapsed(); }
int SidebarModel::analyzerBands() const { return settings_ ? settings_->analyzerBands() : 20; }

void SidebarModel::toggleAnalyzer() {
    if (settings_) saveSidebarQuietly(settings_->setAnalyzerOpen(!settings_->analyzerOpen()));
}

// Does nothing in the collapsed form, where a flip would change the saved choice without anything
// to see.
void SidebarModel::flipScope() {
    if (settings_ && !collapsed()) saveSidebarQuietly(settings_->setAnalyzerScope(!settings_->analyzerScope()));
}

// Does nothing while the window is narrow, as the form is forced then. Otherwise collapsed()
// equals the setting, so its opposite is the right value to save.
void SidebarModel::toggleCollapsed() {
    if (settings_ && !narrow_) saveSidebarQuietly(settings_->setSidebarCollapsed(!collapsed()));
}

QVariantMap SidebarModel::footHeights(double below) const {
    const FootHeights heights = FootHeights::of(collapsed(), below);
    return {{QStringLiteral("closed"), heights.closed}, {QStringLiteral("open"), heights.open}};
}

QVariantMap SidebarModel::analyzerTip() const { return tipMap(app::analyzerTip(analyzerOpen())); }

// Passes the form and the setting separately, because a narrow window can show the collapsed form
// while the setting says full.
QVariantMap SidebarModel::collapseTip() const {
    return tipMap(app::collapseTip(collapsed(), narrow_, settings_ && settings_->sidebarCollapsed()));
}

// The selection is read before click(), which replaces it. A first click on a radio changes the
// selection and signals; a quick second one leaves it, sends no signal and plays.
bool SidebarModel::clickRadio(const QString& radioId) {
    const QString before = selectedRadio();
    const bool twice = clicks_.click(radioId);
    if (selectedRadio() != before) Q_EMIT selectedRadioChanged();
    if (twice) playRadio(radioId);
    return twice;
}

} // namespace app

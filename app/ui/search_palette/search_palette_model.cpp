/*
 * Takes the palette from a typed letter to the action on a chosen row. `typed` restarts a timer
 * whose timeout sends the search; `takeAnswer` keeps the answer, and `derive` turns it into
 * groups, the flat list of hits in which the selection counts, and the rows of the view. In the
 * "here" scope `derive` lists the page's own tracks instead. A generation number drops answers to
 * older texts, and the shared flag `alive_` tells coroutines that outlive the palette to leave it
 * alone. `open` has to come before typing; actions that leave the palette copy what they need,
 * close it and then start their work.
 */
#include "app/ui/search_palette/search_palette_model.h"

#include "app/books/book_rules.h"
#include "app/books/bookshelf.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/state/app_settings.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/saved_radios.h"
#include "app/theme/fx_colors.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/library/artist/artist_tracks.h"
#include "app/ui/library/books/book_actions.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/playlist/playlist_screen_model.h"
#include "app/ui/library/radios/radio_actions.h"
#include "app/ui/library/radios/radio_cards.h"
#include "app/ui/search_palette/highlighted_title.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "app/ui/shell/sidebar/sidebar_sections.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>

namespace app {

namespace {

// Shared by the whole process rather than kept in the model, so the switch stays as it was left
// when the next palette opens.
bool paletteScopeOn = true;

// The tracks of a hit, as playing, queueing and adding read them.
QCoro::Task<QList<ks::Track>> tracksOfHit(LibraryContext context, SearchHit hit, std::optional<QSet<QString>> scopeIds) {
    // The arguments are taken by value because the coroutine goes on after its caller, and often
    // the palette, has finished.
    CombinedBackend* library = context.library();
    if (!library) co_return QList<ks::Track>{};
    if (hit.track) co_return QList<ks::Track>{*hit.track};
    if (hit.album) co_return co_await library->tracksForAlbum(hit.album->id);
    if (hit.artist) co_return co_await tracksOfArtist(*library, *hit.artist);
    if (hit.playlist) {
        // A playlist can hold tracks of several libraries, so its items are kept to the scope one
        // by one; without scope ids all of them pass.
        const QList<ks::PlaylistItem> items = co_await library->playlistItems(hit.playlist->id);
        QList<ks::Track> tracks;
        for (const ks::PlaylistItem& item : items)
            if (!scopeIds || scopeIds->contains(item.track.library.id)) tracks.append(item.track);
        co_return tracks;
    }
    // A saved radio ends here: it has no list of tracks to read and is played through `radio`
    // instead.
    co_return QList<ks::Track>{};
}

// A track plays from its place in its album, or alone while the player keeps its queue.
QCoro::Task<void> playTrackHit(LibraryContext context, ks::Track track) {
    CombinedBackend* library = context.library();
    PlayerService* player = context.player;
    if (!library || !player) co_return;
    // The track alone is what plays when it has no album or the player keeps its queue; otherwise
    // the album's list replaces it.
    QList<ks::Track> tracks{track};
    if (track.albumId && !player->keepsQueue()) tracks = co_await library->tracksForAlbum(*track.albumId);
    // The third track of an album starts at index 2. If the album's list does not hold the track,
    // playing starts at index 0.
    const auto found = std::find_if(tracks.begin(), tracks.end(), [&track](const ks::Track& t) { return t.id == track.id; });
    const int index = found == tracks.end() ? 0 : int(found - tracks.begin());
    const QString title = track.albumTitle.trimmed().isEmpty() ? menu_text::unknownAlbum() : track.albumTitle;
    // Just the chosen track counts as picked, not its neighbours on the album.
    const QSet<QString> picked{track.id};
    co_await player->playPicked(library, tracks, title, index, picked, track.thumb);
}

// Plays whatever a loader reads. The loader lives in the coroutine's own frame, so what it
// captured lasts until the reading has ended, and without a player nothing is read at all.
QCoro::Task<void> playLoaded(LibraryContext context, TrackLoader load, QString title, QSet<QString> picked,
                             std::optional<QString> thumb) {
    CombinedBackend* library = context.library();
    PlayerService* player = context.player;
    if (!player) co_return;
    QCoro::Task<QList<ks::Track>> loading = load();
    const QList<ks::Track> tracks = co_await std::move(loading);
    co_await player->playContext(library, tracks, title, picked, std::nullopt, std::nullopt, thumb);
}

// The confirmation of a large add, which a palette that has gone answers with no.
QCoro::Task<bool> confirmWhileOpen(std::shared_ptr<bool> open, LibraryContext context, int count, QString name,
                                   QString playlist) {
    // Tested at the moment of asking, because reading an artist's tracks can take longer than the
    // palette stays open. `open` is the model's `alive_` flag, which `close` clears.
    if (!*open) co_return false;
    co_return co_await PlayActions::confirmMany(context, count, name, playlist);
}

FxMenuEntry paletteLine(const QString& label, const QString& shortcut, const QString& icon, std::function<void()> tap) {
    FxMenuEntry entry;
    entry.label = label;
    entry.shortcut = shortcut;
    entry.icon = icon;
    entry.onTap = std::move(tap);
    return entry;
}

QVariantMap hintMap(const FooterHint& hint) {
    return {{QStringLiteral("keys"), hint.keys}, {QStringLiteral("label"), hint.label}};
}

} // namespace

// With these connections a method that alters the state just emits `changed`, and tabs, chip and
// hints follow. The hints also listen to the selection, as they depend on the hit under it.
SearchPaletteModel::SearchPaletteModel(QObject* parent) : QObject(parent), rowModel_(new SearchPaletteRows(this)) {
    connect(this, &SearchPaletteModel::changed, this, &SearchPaletteModel::refreshTabsAndChip);
    connect(this, &SearchPaletteModel::changed, this, &SearchPaletteModel::refreshFooterHints);
    connect(this, &SearchPaletteModel::selectedChanged, this, &SearchPaletteModel::refreshFooterHints);
}

// The model may be destroyed without having been closed, so the flag is cleared here too.
// Coroutines hold a share of it and can still read it once the model is gone.
SearchPaletteModel::~SearchPaletteModel() {
    *alive_ = false;
    // Cut here rather than left to the QObject destructor, which runs after the members of this
    // class have been destroyed, so that no late signal reaches `derive`.
    for (const QMetaObject::Connection& connection : watching_) disconnect(connection);
}

bool SearchPaletteModel::scopeToggle() { return paletteScopeOn; }
void SearchPaletteModel::setScopeToggle(bool on) { paletteScopeOn = on; }

// One short side is enough: 700 by 900 is slim, while 720 by 520 is not.
bool SearchPaletteModel::slimIn(QSizeF size) { return size.width() < 720 || size.height() < 520; }

// ---- Opening.

void SearchPaletteModel::start() {
    // Gathers the values handed in from QML into options for `open`, which does the setting up.
    // After a first start nothing is read again.
    if (started_) return;
    SearchPaletteOptions options;
    options.navigator = qobject_cast<ShellNavigator*>(navigatorIn_);
    // A scope name that is not known opens the palette at All.
    options.scope = searchScopeFromString(scopeIn_).value_or(SearchScope::all);
    options.centered = centered_;
    options.addTo = playlistFrom(addToIn_);
    // The playlist's map may carry its title under "name" instead; the title is needed later for
    // the question about a large add.
    if (options.addTo && options.addTo->title.isEmpty())
        options.addTo->title = addToIn_.value(QStringLiteral("name")).toString();
    if (hereIn_) options.here = playlistSearchHere(navigatorIn_);
    if (onOpenIn_.isCallable()) {
        QJSValue call = onOpenIn_;
        options.onOpen = [this, call](const std::optional<ks::Artist>& artist, const std::optional<ks::Album>& album,
                                      const std::optional<ks::Playlist>& playlist) mutable {
            // The engine is looked up through the model at each call, so this callback must not
            // run once the model has been destroyed.
            QJSEngine* engine = qjsEngine(this);
            if (!engine) return;
            // The script gets three arguments in fixed order, artist, album and playlist, with
            // null for those the hit does not have.
            const auto value = [engine](const std::optional<QVariantMap>& map) {
                return map ? engine->toScriptValue(*map) : QJSValue(QJSValue::NullValue);
            };
            call.call({value(artist ? std::optional(artistMap(*artist)) : std::nullopt),
                       value(album ? std::optional(albumMap(*album)) : std::nullopt),
                       value(playlist ? std::optional(playlistMap(*playlist)) : std::nullopt)});
        };
    }
    if (onAddedIn_.isCallable()) {
        QJSValue call = onAddedIn_;
        options.onAdded = [call]() mutable { call.call(); };
    }
    open(pagesIn_, std::move(options));
}

// Works once; a second call returns before it touches anything. The options are unpacked before
// the type and the offered scopes are worked out, because these read them, and `derive` comes
// after both, so that the rows are there when `changed` tells the view to look.
void SearchPaletteModel::open(LibraryPages* pages, SearchPaletteOptions options) {
    if (started_) return;
    started_ = true;
    pages_ = pages;
    options_ = std::move(options);
    addTo_ = options_.addTo;
    here_ = options_.here;
    centered_ = options_.centered;
    opened_ = options_.scope;
    // Here falls back to All when no page offers rows or when the palette adds to a playlist, as
    // `types` does not offer Here in those cases.
    type_ = opened_ == SearchScope::here && (!here_ || addTo_) ? SearchScope::all : opened_;
    const LibraryContext own = context();
    clock_ = own.clock ? own.clock : pages_ ? &pages_->clock() : &ks::Clock::system();

    AppState* state = pages_ ? pages_->appState() : nullptr;
    AppSettings* settings = own.menu.settings;
    // A palette opened at Composers offers that tab whatever the settings say, so the shown type
    // has its place among the tabs. Books is treated alike below.
    offersComposers_ = opened_ == SearchScope::composers ||
                       (settings && state && settings->hasComposersFor(state->filterKey()));
    // The sidebar's rule, read once.
    NavInputs in{settings, state, own.menu.filter, own.shelf, std::nullopt};
    if (state && state->library())
        in.taggedBooks = TaggedBooks::shared().known(state->library(), state->libraryVersion());
    offersBooks_ = opened_ == SearchScope::books || hasBooks(in);

    timer_ = clock_->makeTimer();
    // Reads `query_` when the time is up, so the search goes out for the latest text.
    timer_->onTimeout = [this] { search(query_); };
    watch();
    derive();
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

void SearchPaletteModel::watch() {
    if (!pages_) return;
    const LibraryContext own = context();
    // Groups the answer at hand again under the new filter or the new radios; no search is sent
    // for it.
    const auto redraw = [this] {
        derive();
        Q_EMIT changed();
    };
    if (own.menu.filter) watching_.append(connect(own.menu.filter, &LibraryFilter::changed, this, redraw));
    if (own.radios) watching_.append(connect(own.radios, &SavedRadios::changed, this, redraw));
}

// Without pages an empty context stands in, so callers test its library and its stores and not
// `pages_`. It comes back as a reference: whoever needs it after `close` or across a wait takes a
// copy.
const LibraryContext& SearchPaletteModel::context() const {
    static const LibraryContext none;
    return pages_ ? pages_->context() : none;
}

// ---- Typing and searching.

void SearchPaletteModel::typed(const QString& text) {
    if (!started_ || closed_) return;
    query_ = text;
    // Whatever was asked before answers for another text now.
    ++generation_;
    // Stopped for an empty text as well, or a search that was still waiting would go out for a
    // field already cleared.
    timer_->stop();
    if (text.trimmed().isEmpty()) {
        results_.reset();
        loading_ = false;
    } else {
        // The earlier answer stays in `results_` until the next one arrives, so the list does not
        // go blank between letters. The search goes out in the "here" scope too, which has the
        // answer at hand when the user turns to another tab.
        loading_ = true;
        timer_->start(debounceMs);
    }
    derive();
    Q_EMIT changed();
}

void SearchPaletteModel::search(const QString& text) {
    if (closed_) return;
    // The library's search takes no scope: hits of other libraries are dropped afterwards, when
    // the answer is grouped. A scoped search therefore asks with a limit of its own.
    const int asked = scopeIds() ? scopedLimit : limit;
    Q_EMIT searchSent(text, asked);
    ks::runDetached(runSearch(text, asked, generation_), QStringLiteral("search palette: "));
}

QCoro::Task<void> SearchPaletteModel::runSearch(QString text, int limit, quint64 generation) {
    // A share of the flag lives in the coroutine, so it can be tested without touching the model.
    const std::shared_ptr<bool> alive = alive_;
    CombinedBackend* library = context().library();
    // A missing library takes the same way as a failed search, so `searchSettled` is emitted for
    // it as well.
    if (!library) {
        takeFailure(generation, std::make_exception_ptr(ks::Error(QStringLiteral("There is no library to search."))));
        co_return;
    }
    // Carried out of the handler so that one test of the flag covers both outcomes.
    std::exception_ptr failure;
    ks::SearchResults answer;
    try {
        QCoro::Task<ks::SearchResults> asking = library->search(text, limit);
        answer = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // The model may have been deleted during the wait. Anything below this line uses its members,
    // so the test has to come first.
    if (!*alive) co_return;
    if (failure) takeFailure(generation, failure);
    else takeAnswer(generation, std::move(answer));
}

void SearchPaletteModel::takeAnswer(quint64 generation, ks::SearchResults answer) {
    // Suppose "mi" was sent as generation 4 and another letter raised the counter to 5: the answer
    // to "mi" no longer matches and is dropped, however late it comes. `searchSettled` still
    // reports it, with false.
    const bool accepted = !closed_ && generation == generation_;
    if (accepted) {
        results_ = std::move(answer);
        loading_ = false;
        error_ = nullptr;
        // The old index would point at an unrelated hit of the new answer. It is reset before
        // `derive`, which already announces the selection.
        selected_ = 0;
        derive();
        Q_EMIT changed();
        Q_EMIT selectedChanged();
    }
    Q_EMIT searchSettled(accepted);
}

void SearchPaletteModel::takeFailure(quint64 generation, std::exception_ptr failure) {
    // A failure of a search that a newer one replaced says nothing about what the field holds.
    const bool accepted = !closed_ && generation == generation_;
    if (accepted) {
        error_ = failure;
        loading_ = false;
        Q_EMIT changed();
    }
    Q_EMIT searchSettled(accepted);
}

void SearchPaletteModel::toggleScope() {
    if (closed_) return;
    paletteScopeOn = !paletteScopeOn;
    // Sends the present text again, since the limit asked for depends on the scope and regrouping
    // the old answer would not do. With an empty field this merely redraws.
    typed(query_);
}

// No value means no restriction: the switch is off, there is no filter, or nothing is selected. An
// empty selection is turned into no value too, because an empty set would shut out all libraries.
std::optional<QSet<QString>> SearchPaletteModel::scopeIds() const {
    LibraryFilter* filter = pages_ ? pages_->context().menu.filter : nullptr;
    if (!paletteScopeOn || !filter) return std::nullopt;
    const std::optional<TextSet> selected = filter->selected();
    if (!selected || selected->isEmpty()) return std::nullopt;
    const QStringList items = selected->items();
    return QSet<QString>(items.begin(), items.end());
}

// ---- What is listed.

QList<SearchScope> SearchPaletteModel::types() const {
    QList<SearchScope> offered;
    const bool adding = addMode();
    for (SearchScope scope : allSearchScopes()) {
        // There is no default branch, so a compiler that warns about unhandled enum values points
        // here when a scope is added. The order of `allSearchScopes` is the order of the tabs and
        // of the Tab key.
        switch (scope) {
        case SearchScope::here:
            if (here_ && !adding) offered.append(scope);
            break;
        case SearchScope::composers:
            if (offersComposers_) offered.append(scope);
            break;
        case SearchScope::books:
            if (offersBooks_ && !adding) offered.append(scope);
            break;
        case SearchScope::playlists:
        case SearchScope::radios:
            if (!adding) offered.append(scope);
            break;
        case SearchScope::all:
        case SearchScope::artists:
        case SearchScope::albums:
        case SearchScope::tracks: offered.append(scope); break;
        }
    }
    return offered;
}

QSet<QString> SearchPaletteModel::bookLibraries() const {
    return context().menu.books();
}

// Rebuilds what follows from query, answer, type and filter, in the order groups, flat list, rows,
// each made from the one before. Call it after changing any of these inputs and before emitting
// `changed`, or the view reads rows of the old state.
void SearchPaletteModel::derive() {
    groups_.clear();
    hereTotal_ = 0;
    if (inHere()) {
        const QList<ks::Track> tracks = here_->tracks ? here_->tracks() : QList<ks::Track>{};
        // The page hands over the same list until its rows change: what it is matched against
        // is made once for it, not at every letter.
        if (tracks.constData() != hereTracks_.constData() || tracks.size() != hereTracks_.size()) {
            // This copy shares the page's data and keeps that block from being freed and used
            // again, so an equal address and size do mean the same list. A page that alters its
            // list while it is shared gets a new block, and the texts are made anew.
            hereTracks_ = tracks;
            hereTexts_ = SearchHere::haystacks(tracks);
        }
        const QList<qsizetype> matched = SearchHere::matchesIn(hereTexts_, query_);
        // Counted before the cut to `hereRows`, so the count shown covers matches that are not
        // listed.
        hereTotal_ = matched.size();
        SearchGroup group{labelOf(SearchScope::here, here_->label), SearchScope::here, {}};
        // A matched index serves both to find the track and as the position the page understands.
        // For matches 4 and 9 the second hit is the page's row 9, which `rowOf` numbers 10.
        for (qsizetype i = 0; i < matched.size() && i < hereRows; ++i)
            group.hits.append(SearchHit::ofTrack(tracks[matched[i]], matched[i]));
        if (!group.hits.isEmpty()) groups_.append(group);
    } else if (results_) {
        GroupInputs in;
        in.results = &*results_;
        in.offered = types();
        in.shown = type_;
        in.query = query_;
        in.scopeIds = scopeIds();
        in.bookLibraries = bookLibraries();
        if (pages_) {
            const LibraryContext& own = context();
            CombinedBackend* library = own.library();
            if (PlaylistsStore* playlists = own.menu.playlists) {
                const std::optional<QSet<QString>> ids = in.scopeIds;
                // The guarded pointer lets the callback outlast the store; with the store gone,
                // playlists pass.
                QPointer<PlaylistsStore> store = playlists;
                in.playlistVisible = [store, ids](const QString& id) { return !store || store->isVisible(id, ids); };
            }
            // The shelf is read just when `bookHits` would look at it: with Books offered and a
            // query that is not blank.
            if (library && in.offered.contains(SearchScope::books) && own.shelf && !in.query.trimmed().isEmpty())
                for (const ShelfBook& shelved : own.shelf->booksFor(*library)) in.shelf.append(shelved.book);
            if (library && own.radios) in.radios = own.radios->visibleFor(*library, false);
        }
        groups_ = SearchGroups::of(in);
    }
    flat_.clear();
    for (const SearchGroup& group : std::as_const(groups_)) flat_.append(group.hits);
    buildRows();
    // The hit under the selection (and so the footer's hints) may be another one now.
    Q_EMIT selectedChanged();
}

void SearchPaletteModel::buildRows() {
    rows_.clear();
    // Counts hits across the groups and skips headings, so it is the index into `flat_`. Groups of
    // two and three hits give the rows label, 0, 1, label, 2, 3, 4.
    int index = 0;
    for (const SearchGroup& group : std::as_const(groups_)) {
        rows_.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("label")}, {QStringLiteral("heading"), group.heading}});
        for (const SearchHit& hit : group.hits) rows_.append(rowOf(hit, index++));
    }
    rowModel_->showRows(rows_);
    Q_EMIT rowsChanged();
}

// `changed` is emitted at each letter; comparing with what was last announced keeps the view from
// rebuilding tabs and chip that are still the same.
void SearchPaletteModel::refreshTabsAndChip() {
    if (QVariantList now = tabs(); now != shownTabs_) {
        shownTabs_ = std::move(now);
        Q_EMIT tabsChanged();
    }
    if (QVariantMap now = chip(); now != shownChip_) {
        shownChip_ = std::move(now);
        Q_EMIT chipChanged();
    }
}

void SearchPaletteModel::refreshFooterHints() {
    if (QVariantList now = footerHints(); now != shownHints_) {
        shownHints_ = std::move(now);
        Q_EMIT footerHintsChanged();
    }
}

QVariantMap SearchPaletteModel::rowOf(const SearchHit& hit, int index) const {
    CombinedBackend* library = context().library();
    const QString title = hit.title();
    // These keys are in each row. Those added further down depend on the kind of hit, so a reader
    // of the map must allow for their absence.
    QVariantMap row{{QStringLiteral("type"), QStringLiteral("hit")},
                    {QStringLiteral("index"), index},
                    {QStringLiteral("key"), hit.key()},
                    {QStringLiteral("title"), title},
                    {QStringLiteral("styledTitle"),
                     HighlightedTitle::of(title, query_).styled(FxColors::standard().accentSoft.name())},
                    {QStringLiteral("subtitle"), palette_text::subtitle(hit)},
                    {QStringLiteral("round"), hit.artist.has_value()},
                    {QStringLiteral("number"), hit.position ? QString::number(*hit.position + 1) : QString()}};
    // Stays empty when there is no library, no picture key or no address for the key.
    QString image;
    if (library && hit.imageKey())
        if (const std::optional<QUrl> uri = library->imageUri(*hit.imageKey(), imageSize)) image = uri->toString();
    row.insert(QStringLiteral("image"), image);
    // The flags are tested here because a composer is otherwise a plain artist and an audiobook a
    // plain album, and both would get the disc.
    row.insert(QStringLiteral("glyph"), hit.playlist ? QStringLiteral("listMusic")
                                        : hit.composer ? QStringLiteral("composer")
                                        : hit.book     ? QStringLiteral("audiobook")
                                                       : QStringLiteral("disc"));
    if (hit.radio) row.insert(QStringLiteral("radio"), RadioCards::cardOf(*hit.radio));
    if (hit.track) row.insert(QStringLiteral("duration"), formatDuration(hit.track->duration));
    if (const std::optional<ks::Library> of = hit.library()) {
        row.insert(QStringLiteral("libraryName"), of->name);
        row.insert(QStringLiteral("libraryColor"), libraryColor(library, *of));
    }
    if (hit.album && !addMode() && !hit.album->artists.isEmpty()) {
        row.insert(QStringLiteral("album"), albumMap(*hit.album));
        row.insert(QStringLiteral("creditsTail"),
                   hit.album->year ? QStringLiteral(" · ") + QString::number(*hit.album->year) : QString());
    }
    return row;
}

// A rebuilt list can be shorter than the selection, so the index is clamped on reading: with three
// hits and `selected_` at 7 this is hit 2. The pointer leads into `flat_` and holds until the next
// `derive`.
const SearchHit* SearchPaletteModel::selectedHit() const {
    if (flat_.isEmpty()) return nullptr;
    return &flat_[std::clamp<qsizetype>(selected_, 0, flat_.size() - 1)];
}

// Unlike the selection, an index from outside is not clamped but refused. The hit is a copy, so it
// stays usable after the list has been rebuilt or the palette closed.
std::optional<SearchHit> SearchPaletteModel::hitAt(int index) const {
    if (index < 0 || index >= flat_.size()) return std::nullopt;
    return flat_[index];
}

// ---- What the view shows.

palette_text::Situation SearchPaletteModel::situation(bool slim) const {
    palette_text::Situation s;
    s.addMode = addMode();
    s.inHere = inHere();
    s.slim = slim;
    s.scopeActive = scopeActive();
    s.hereLabel = hereLabel();
    s.playlistName = playlistName();
    return s;
}

QVariantList SearchPaletteModel::tabs() const {
    QVariantList tabs;
    for (SearchScope scope : types())
        tabs.append(QVariantMap{{QStringLiteral("scope"), toString(scope)},
                                {QStringLiteral("label"), labelOf(scope, hereLabel())},
                                {QStringLiteral("shown"), scope == type_},
                                {QStringLiteral("here"), scope == SearchScope::here}});
    return tabs;
}

ResultsState SearchPaletteModel::resultsState() const {
    // Here has states of its own, since its rows come from the page and wait for no search.
    if (inHere()) {
        if (query_.trimmed().isEmpty()) return ResultsState::typeHere;
        if (flat_.isEmpty()) return ResultsState::noHereMatches;
        return ResultsState::list;
    }
    if (!results_ && !loading_) return ResultsState::typeToSearch;
    if (error_) return ResultsState::failed;
    // A later search leaves the earlier answer listed while it runs, so this state belongs to a
    // search with nothing to show yet.
    if (loading_ && !results_) return ResultsState::loading;
    if (flat_.isEmpty()) return ResultsState::noResults;
    return ResultsState::list;
}

QString SearchPaletteModel::typingHint() const { return palette_text::typingHint(situation()); }

QVariantMap SearchPaletteModel::error() const {
    if (!error_) return {};
    const FxErrorText text = FxErrorText::of(error_);
    return {{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
}

QVariantList SearchPaletteModel::footerHints() const {
    QVariantList hints;
    for (const FooterHint& hint : palette_text::footerHints(situation(), selectedHit(), type_)) hints.append(hintMap(hint));
    return hints;
}

QString SearchPaletteModel::resultCount() const {
    // Here counts all matches, listed or not; the other scopes count the listed hits, after each
    // group was cut.
    if (inHere()) return query_.trimmed().isEmpty() ? QString() : palette_text::resultCount(hereTotal_, 0);
    if (!results_) return {};
    return palette_text::resultCount(flat_.size(), chipLibraries().size());
}

QList<ks::Library> SearchPaletteModel::chipLibraries() const {
    CombinedBackend* library = context().library();
    if (!library) return {};
    const QList<ks::Library> all = library->libraries();
    const std::optional<QSet<QString>> ids = scopeIds();
    if (!ids) return all;
    QList<ks::Library> shown;
    // Going through the backend's list keeps its order and passes over selected ids it does not
    // know.
    for (const ks::Library& each : all)
        if (ids->contains(each.id)) shown.append(each);
    return shown;
}

bool SearchPaletteModel::hasManyLibraries() const {
    CombinedBackend* library = context().library();
    return library && library->libraries().size() > 1;
}

QVariantMap SearchPaletteModel::chip() const {
    CombinedBackend* library = context().library();
    const QList<ks::Library> shown = chipLibraries();
    const bool active = scopeActive();
    LibraryFilter* filter = pages_ ? pages_->context().menu.filter : nullptr;
    // Asks whether there is a selection to switch to and leaves the switch itself aside, unlike
    // `scopeIds`. Otherwise a chip that was switched off could not be switched on again.
    const bool toggles = filter && filter->selected().has_value() && !filter->selected()->isEmpty();
    QVariantList dots;
    for (qsizetype i = 0; i < shown.size() && i < chipDots; ++i)
        dots.append(QVariantMap{{QStringLiteral("colour"), libraryColor(library, shown[i])}});
    QString label = QStringLiteral("All libraries");
    // One library shows its name; three show "3 libraries".
    if (active) label = shown.size() == 1 ? shown.first().name : QString::number(shown.size()) + QStringLiteral(" libraries");
    QString tooltip;
    if (toggles) tooltip = active ? QStringLiteral("Search all libraries") : QStringLiteral("Search only the libraries on in the sidebar");
    return {{QStringLiteral("shown"), hasManyLibraries()},
            {QStringLiteral("dots"), dots},
            {QStringLiteral("label"), label},
            {QStringLiteral("tooltip"), tooltip},
            {QStringLiteral("toggles"), toggles},
            {QStringLiteral("active"), active}};
}

QVariantMap SearchPaletteModel::addStatus(const QString& key) const {
    QVariantMap status{{QStringLiteral("adding"), adding_.contains(key)}};
    if (const auto found = added_.constFind(key); found != added_.constEnd()) status.insert(QStringLiteral("message"), *found);
    return status;
}

// ---- Keys and pointer.

void SearchPaletteModel::setSelected(int index) {
    if (index == selected_) return;
    selected_ = index;
    Q_EMIT selectedChanged();
}

// Gives the range of rows to bring into view, with the heading included for the first hit of a
// group. With groups of two and three hits, hit 2 opens the second group: `row` is 3 by then, so
// the range is 3 to 4. Hit 3 gives 5 to 5.
QVariantMap SearchPaletteModel::selectedRows() const {
    if (flat_.isEmpty()) return {};
    const int chosen = std::clamp(selected_, 0, int(flat_.size()) - 1);
    // The rows as buildRows lays them out: each group's heading, then its hits.
    int row = 0;
    int hit = 0;
    for (const SearchGroup& group : std::as_const(groups_)) {
        const int size = int(group.hits.size());
        if (chosen < hit + size) {
            const int at = row + 1 + (chosen - hit);
            return {{QStringLiteral("first"), chosen == hit ? row : at}, {QStringLiteral("last"), at}};
        }
        row += 1 + size;
        hit += size;
    }
    return {};
}

void SearchPaletteModel::setPageHits(int hits) {
    // At least one, so the page keys still move the selection when the view reports no room.
    hits = std::max(1, hits);
    if (hits == pageHits_) return;
    pageHits_ = hits;
    Q_EMIT pageHitsChanged();
}

void SearchPaletteModel::select(int index) {
    if (index >= 0 && index < flat_.size()) setSelected(index);
}

void SearchPaletteModel::showScope(const QString& scope) {
    if (const std::optional<SearchScope> named = searchScopeFromString(scope)) showScope(*named);
}

// Regroups the answer already held, without a new search. The selection starts at the top, as the
// old index counted in another list.
void SearchPaletteModel::showScope(SearchScope scope) {
    if (closed_) return;
    type_ = scope;
    selected_ = 0;
    derive();
    Q_EMIT changed();
    Q_EMIT selectedChanged();
}

// Returns whether the key was used. The arrow, page and Enter keys are not used while the list is
// empty, but Tab and Escape are.
bool SearchPaletteModel::key(int key, int modifiers) {
    if (!started_ || closed_) return false;
    const int n = int(flat_.size());
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Down:
        if (n == 0) return false;
        // Wraps around: with five hits, Down at 4 goes to 0.
        setSelected((selected_ + 1) % n);
        return true;
    case Qt::Key_Up:
        if (n == 0) return false;
        // Adding `n` first keeps the value from going below zero: with five hits, Up at 0 gives (0
        // + 5 - 1) % 5 = 4.
        setSelected((selected_ + n - 1) % n);
        return true;
    // A page moves without wrapping, and stops at the first and the last hit.
    case Qt::Key_PageDown:
        if (n == 0) return false;
        setSelected(std::min(n - 1, selected_ + pageHits_));
        return true;
    case Qt::Key_PageUp:
        if (n == 0) return false;
        setSelected(std::max(0, selected_ - pageHits_));
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const QList<SearchScope> offered = types();
        // Not zero, since `types` offers All in each mode, so the remainder below is defined. With
        // four tabs, Shift+Tab at the first gives (0 + 4 - 1) % 4 = 3, the last.
        const int m = int(offered.size());
        const int i = int(offered.indexOf(type_));
        const int d = shift || key == Qt::Key_Backtab ? -1 : 1;
        showScope(offered.at(((i + m + d) % m + m) % m));
        return true;
    }
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (n == 0) return false;
        // A copy, because the action that follows must not depend on `flat_`, which a rebuild
        // would replace.
        const SearchHit hit = flat_[std::clamp(selected_, 0, n - 1)];
        enter(hit, modifiers);
        return true;
    }
    default: return false;
    }
}

// The order of the tests is the rule. Add mode comes before all else, and rows of the page before
// other hits. On such a row Shift and Alt outrank Ctrl, elsewhere Ctrl comes first:
// Ctrl+Shift+Enter queues a row of the page but starts a radio from an album.
void SearchPaletteModel::enter(const SearchHit& hit, int modifiers) {
    // Qt reports Command as Control on macOS and the Control key as Meta; taking both makes either
    // key work there.
    const bool ctrl = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (addMode()) {
        add(hit);
    } else if (hit.position) {
        if (shift) queue(hit, PlayAction::addToQueue);
        else if (alt) queue(hit, PlayAction::playNext);
        else if (ctrl) playFromRow(*hit.position);
        else showRow(*hit.position);
    } else if (ctrl) {
        if (hit.playlist || hit.book) play(hit);
        else radio(hit);
    } else if (!hit.radio && !hit.book) {
        if (shift) queue(hit, PlayAction::addToQueue);
        else if (alt) queue(hit, PlayAction::playNext);
        else if (hit.track) play(hit);
        else openHit(hit);
    } else if (!shift && !alt) {
        // Books and saved radios have no queue action, so Enter with Shift or Alt does nothing for
        // them and leaves the palette open.
        if (hit.book) openHit(hit);
        else radio(hit);
    }
}

// Chooses as `enter` does without modifiers; the two must be kept in step.
void SearchPaletteModel::primary(int index) {
    const std::optional<SearchHit> hit = hitAt(index);
    if (!hit || closed_) return;
    if (addMode()) add(*hit);
    else if (hit->position) showRow(*hit->position);
    else if (hit->radio) radio(*hit);
    else if (hit->track) play(*hit);
    else openHit(*hit);
}

// `closed_` is not tested here, unlike in `primary`: a track that has just been played, which
// closed the palette, can still have its album opened, since a second `close` does nothing.
void SearchPaletteModel::doubleClicked(int index) {
    const std::optional<SearchHit> hit = hitAt(index);
    if (hit && hit->track && !hit->position && !addMode()) openHit(*hit);
}

// Clearing the flag makes a running search or add drop its outcome although the model still
// exists. The model does not delete itself; `closeRequested` leaves that to its owner.
void SearchPaletteModel::close() {
    if (closed_) return;
    closed_ = true;
    *alive_ = false;
    if (timer_) timer_->stop();
    Q_EMIT closeRequested();
}

// ---- The actions on a hit.

TrackLoader SearchPaletteModel::loaderOf(const SearchHit& hit) const {
    // The loader holds copies of context, hit and scope ids, so it can run after the palette has
    // gone, and a later change of the scope does not reach it.
    const LibraryContext own = context();
    const std::optional<QSet<QString>> ids = scopeIds();
    return [own, hit, ids]() { return tracksOfHit(own, hit, ids); };
}

void SearchPaletteModel::openHit(const SearchHit& hit) {
    // What the palette needs is read before it closes.
    const SearchPaletteOptions options = options_;
    close();
    // A track opens as its album. One without an album id leaves nothing to open, and the palette
    // just closes.
    std::optional<ks::Album> album = hit.album;
    if (hit.track && hit.track->albumId) album = albumOfTrack(*hit.track);
    // A callback takes the place of the navigator altogether, even when it has nothing to be
    // called with.
    if (options.onOpen) {
        if (hit.artist || album || hit.playlist) options.onOpen(hit.artist, album, hit.playlist);
        return;
    }
    ShellNavigator* navigator = options.navigator;
    if (!navigator) return;
    if (hit.artist) {
        // Qualified because inside the class the plain name finds the member `openArtist`.
        app::openArtist(navigator, *hit.artist);
    } else if (album) {
        app::openAlbum(navigator, *album);
    } else if (hit.playlist) {
        QVariantMap playlist = playlistMap(*hit.playlist);
        playlist.insert(QStringLiteral("name"), hit.playlist->title);
        navigator->push(ShellNavigator::playlistPage(playlist));
    }
}

void SearchPaletteModel::openArtist(const ks::Artist& artist) {
    const SearchPaletteOptions options = options_;
    close();
    if (options.onOpen) options.onOpen(artist, std::nullopt, std::nullopt);
    else if (options.navigator) app::openArtist(options.navigator, artist);
}

// Makes an artist from one credit of an album row. The library is taken from the album, and a
// credit without an id opens nothing and leaves the palette open.
void SearchPaletteModel::openArtistRef(int index, const QVariantMap& ref) {
    const std::optional<SearchHit> hit = hitAt(index);
    if (!hit || !hit->album) return;
    ks::Artist artist;
    artist.id = ref.value(QStringLiteral("id")).toString();
    artist.name = ref.value(QStringLiteral("name")).toString();
    artist.sortName = artist.name;
    artist.library = hit->album->library;
    if (artist.id.isEmpty()) return;
    openArtist(artist);
}

// Context and loader are taken before `close`, whose signal may lead to the end of the model.
// `hit` is still read afterwards, so callers pass a copy of their own and not a reference into
// `flat_`.
void SearchPaletteModel::play(const SearchHit& hit) {
    const LibraryContext own = context();
    const TrackLoader load = loaderOf(hit);
    close();
    // The palette has gone: a failure of the reading or the playing is only written down.
    if (hit.book && hit.album) {
        ks::runDetached(BookActions::play(own, *hit.album), QStringLiteral("search palette: the book did not play: "));
    } else if (hit.track) {
        ks::runDetached(playTrackHit(own, *hit.track), QStringLiteral("search palette: the track did not play: "));
    } else {
        ks::runDetached(playLoaded(own, load, hit.title(), hit.picked(), hit.imageKey()),
                        QStringLiteral("search palette: it did not play: "));
    }
}

void SearchPaletteModel::queue(const SearchHit& hit, PlayAction action) {
    const LibraryContext own = context();
    const TrackLoader load = loaderOf(hit);
    close();
    ks::runDetached(PlayActions::run(own, action, load, hit.title(), hit.picked()), QStringLiteral("search palette: "));
}

// A saved radio plays as it is, and other hits need a seed. A hit without one, such as a playlist,
// would just close the palette, which is why `enter` sends playlists and books to `play`.
void SearchPaletteModel::radio(const SearchHit& hit) {
    const LibraryContext own = context();
    close();
    if (hit.radio) {
        ks::runDetached(RadioActions::play(own, *hit.radio), QStringLiteral("search palette: "));
    } else if (const std::optional<ks::RadioSeed> seed = hit.seed()) {
        ks::runDetached(PlayActions::startRadio(own, *seed, hit.track), QStringLiteral("search palette: "));
    }
}

void SearchPaletteModel::showRow(qsizetype position) {
    // Copied before `close`, so calling it needs nothing of the model. If the page gave no
    // function, the palette still closes.
    const std::function<void(qsizetype)> show = here_ ? here_->show : nullptr;
    close();
    if (show) show(position);
}

void SearchPaletteModel::playFromRow(qsizetype position) {
    const std::function<void(qsizetype)> playFrom = here_ ? here_->playFrom : nullptr;
    close();
    if (playFrom) playFrom(position);
}

// Leaves the palette open, unlike the other actions, so several hits can be added in a row. A hit
// whose add is still running is not taken twice; once that has ended it can be added again.
void SearchPaletteModel::add(const SearchHit& hit) {
    if (!addTo_ || closed_) return;
    const QString key = hit.key();
    if (adding_.contains(key)) return;
    adding_.insert(key);
    // Goes up whenever `adding_` or `added_`, which `addStatus` reads, may have changed.
    ++addRevision_;
    Q_EMIT addsChanged();
    ks::runDetached(addHit(hit), QStringLiteral("search palette: "));
}

QCoro::Task<void> SearchPaletteModel::addHit(SearchHit hit) {
    // All that is needed after the first wait is copied into the coroutine here, because the model
    // may be deleted in the meantime.
    const std::shared_ptr<bool> alive = alive_;
    const LibraryContext own = context();
    CombinedBackend* library = own.library();
    PlaylistsStore* store = own.menu.playlists;
    const ks::Playlist playlist = *addTo_;
    const std::function<void()> onAdded = options_.onAdded;
    const QString key = hit.key();
    const TrackLoader load = loaderOf(hit);
    std::optional<QString> message;
    std::exception_ptr failure;
    try {
        if (library && store) {
            QCoro::Task<QList<ks::Track>> loading = load();
            const QList<ks::Track> tracks = co_await std::move(loading);
            ConfirmAdd confirm;
            // Just an artist gets the question about a large add; for tracks and albums `confirm`
            // stays empty.
            if (hit.artist) {
                const QString name = hit.title();
                confirm = [alive, own, name, playlist](int count) {
                    return confirmWhileOpen(alive, own, count, name, playlist.title);
                };
            }
            QCoro::Task<std::optional<QString>> adding =
                PlayActions::addTracksTo(*library, *store, playlist, tracks, std::move(confirm));
            message = co_await std::move(adding);
            // Comes before the test of the flag: the caller hears of the add even when the palette
            // has closed meanwhile. That is why `onAdded` is a copy.
            if (message && onAdded) onAdded();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) message = play_text::couldNotAdd(ks::messageOf(failure));
    // The results of an add that ends after the palette closed are dropped.
    if (!*alive) co_return;
    // Done for success and failure alike, or the hit would stay marked as being added and could
    // not be tried again.
    adding_.remove(key);
    if (message) added_.insert(key, *message);
    ++addRevision_;
    Q_EMIT addsChanged();
}

// ---- Row menus.

QList<FxMenuEntry> SearchPaletteModel::menuEntries(int index) {
    const std::optional<SearchHit> found = hitAt(index);
    if (!found || addMode() || closed_) return {};
    const SearchHit hit = *found;
    const LibraryContext own = context();
    // A menu can outlive the palette, so its entries hold a guarded pointer and test it when
    // tapped.
    QPointer<SearchPaletteModel> self = this;
    // The shared entries close the palette before they run.
    const auto closingFirst = [self](QList<FxMenuEntry> entries) {
        for (FxMenuEntry& entry : entries) {
            if (!entry.onTap) continue;
            // The original action is kept in the new one and runs even if the model has gone by
            // then. Entries without an action, such as dividers, stay as they are.
            entry.onTap = [self, tap = entry.onTap] {
                if (self) self->close();
                tap();
            };
        }
        return entries;
    };
    const auto chevron = QStringLiteral("chevronRight");
    const auto openPage = paletteLine(QStringLiteral("Open page"), QStringLiteral("↵"), chevron, [self, hit] {
        if (self) self->openHit(hit);
    });
    PlayEntries shared;
    shared.picked = hit.picked();
    shared.thumb = hit.imageKey();
    const QList<PlayAction> queueing{PlayAction::playNext, PlayAction::addToQueue, PlayAction::addToPlaylist};

    QList<FxMenuEntry> entries;
    // The order of the branches matters: a row of the page is also a track, and a book is also an
    // album, so the special kinds are tested before the plain ones.
    if (hit.position) {
        const qsizetype position = *hit.position;
        entries.append(paletteLine(QStringLiteral("Show in playlist"), QStringLiteral("↵"), chevron, [self, position] {
            if (self) self->showRow(position);
        }));
        entries.append(paletteLine(QStringLiteral("Play from here"), QStringLiteral("Ctrl ↵"), QStringLiteral("play"),
                                   [self, position] {
                                       if (self) self->playFromRow(position);
                                   }));
        entries.append(FxMenuEntry::dividerLine());
        shared.actions = queueing;
        entries.append(closingFirst(PlayActions::entries(own, hit.title(), loaderOf(hit), shared)));
    } else if (hit.radio) {
        entries.append(paletteLine(QStringLiteral("Play"), QStringLiteral("↵"), QStringLiteral("play"), [self, hit] {
            if (self) self->radio(hit);
        }));
        entries.append(FxMenuEntry::dividerLine());
        // Added without `closingFirst`, so tapping one of these does not close the palette by
        // itself.
        entries.append(RadioActions::menu(own, *hit.radio));
    } else if (hit.book && hit.album) {
        entries.append(paletteLine(QStringLiteral("Play"), QStringLiteral("Ctrl ↵"), QStringLiteral("play"), [self, hit] {
            if (self) self->play(hit);
        }));
        entries.append(FxMenuEntry::dividerLine());
        if (const std::optional<FxMenuEntry> shelf = BookActions::shelfEntry(own, *hit.album)) entries.append(*shelf);
        entries.append(openPage);
    } else if (hit.track) {
        shared.actions = queueing;
        entries.append(closingFirst(PlayActions::entries(own, hit.title(), loaderOf(hit), shared)));
        entries.append(FxMenuEntry::dividerLine());
        // The seed can be read without a test: this branch has a track, and book hits, which have
        // no seed, were dealt with above.
        entries.append(closingFirst({PlayActions::radioEntry(own, *hit.seed(), hit.track, QStringLiteral("Ctrl ↵"))}));
        entries.append(paletteLine(QStringLiteral("Open album"), QString(), chevron, [self, hit] {
            if (self) self->openHit(hit);
        }));
    } else {
        shared.radio = hit.seed();
        shared.radioShortcut = QStringLiteral("Ctrl ↵");
        // Matches `enter`: Ctrl+Enter plays a playlist but starts a radio from an artist or album,
        // so the shortcut stands beside a different entry for each. A playlist has no seed, which
        // leaves `shared.radio` empty.
        shared.shortcutFor.insert(PlayAction::play,
                                  hit.playlist ? std::optional<QString>(QStringLiteral("Ctrl ↵")) : std::nullopt);
        shared.extra = {openPage};
        entries.append(closingFirst(PlayActions::entries(own, hit.title(), loaderOf(hit), shared)));
    }
    return entries;
}

QJSValue SearchPaletteModel::menu(int index) {
    QJSEngine* engine = qjsEngine(this);
    const QList<FxMenuEntry> entries = menuEntries(index);
    // The script gets undefined when there is nothing to show, as in add mode or for an index
    // outside the list.
    if (!engine || entries.isEmpty()) return QJSValue();
    return FxMenuScript::toScript(*engine, entries);
}

} // namespace app

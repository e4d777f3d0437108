/*
 * Suggests artists for a playlist from the artist names of its tracks. The tracks are reduced to a
 * list of folded seed names, and a search starts through the finder when that list, the pages or
 * the finder changes while the online setting is on. The search reports back through signals that
 * store a list or an error, and state() works out what the block shows from these, the seeds and
 * the settings. Rows given to suggestionAt(), pagesFor() and menu() index the card list, which
 * start() empties before new results arrive.
 */
#include "app/ui/library/playlist/playlist_suggestions_model.h"

#include "app/artwork/fold_name.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/library_listings.h"
#include "app/suggestions/suggestion_finder.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/peeks/suggestion_pages.h"
#include "app/ui/library/common/web_links.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace app {

namespace {

QStringList artistNamesOf(const QList<ks::Track>& tracks) {
    QStringList names;
    names.reserve(tracks.size());
    for (const ks::Track& track : tracks) names.append(track.artistName);
    return names;
}

void openLater(QCoro::Task<QUrl> link) {
    // The lambda must stay without captures: the coroutine can still be waiting after this
    // function has returned and the closure is gone. The task goes in as a parameter, which lives
    // in the coroutine's own frame.
    const auto open = [](QCoro::Task<QUrl> address) -> QCoro::Task<void> { openWebAddress(co_await std::move(address)); };
    ks::runDetached(open(std::move(link)), QStringLiteral("listening link not opened: "));
}

} // namespace

PlaylistSuggestionsModel::PlaylistSuggestionsModel(QObject* parent)
    : QObject(parent), cards_(std::make_unique<SuggestionCards>()) {}

PlaylistSuggestionsModel::~PlaylistSuggestionsModel() { cancel(); }

void PlaylistSuggestionsModel::setPages(LibraryPages* pages) {
    if (pages == pages_) return;
    pages_ = pages;
    // settings() already answers for the new pages here, so the old settings object is reached
    // through listened_. Without the disconnect, a change there would still call
    // settingsChanged().
    if (listened_) disconnect(listened_, nullptr, this, nullptr);
    listened_ = settings();
    if (listened_) connect(listened_, &AppSettings::changed, this, &PlaylistSuggestionsModel::settingsChanged);
    Q_EMIT inputsChanged();
    cancel();
    if (online()) start();
    Q_EMIT changed();
}

QObject* PlaylistSuggestionsModel::finderObject() const { return finder_.data(); }

void PlaylistSuggestionsModel::setFinder(QObject* finder) {
    // An object of another type becomes null and counts as having no finder.
    auto* given = qobject_cast<SuggestionFinder*>(finder);
    if (given == finder_) return;
    finder_ = given;
    Q_EMIT inputsChanged();
    cancel();
    if (online()) start();
    Q_EMIT changed();
}

void PlaylistSuggestionsModel::setTrackMaps(const QVariantList& tracks) {
    trackMaps_ = tracks;
    QList<ks::Track> read;
    read.reserve(tracks.size());
    // Maps that do not read as a track are left out, so the tracks read can be fewer than the maps
    // kept in trackMaps_.
    for (const QVariant& value : tracks)
        if (const std::optional<ks::Track> track = trackFrom(value.toMap())) read.append(*track);
    Q_EMIT inputsChanged();
    setTracks(std::move(read));
}

void PlaylistSuggestionsModel::setTracks(QList<ks::Track> tracks) {
    tracks_ = std::move(tracks);
    QStringList seeds = seedsOf(tracks_);
    // The same seeds in the same order keep the present search and its cards, so an edit that
    // leaves the seeds alone does not search again. tracks_ is replaced before this check, since
    // owned() and start() read it.
    if (seeds.join(QLatin1Char('\n')) == seeds_.join(QLatin1Char('\n'))) return;
    seeds_ = std::move(seeds);
    // start() emits changed() itself. Offline it is still needed, because the first seed can turn
    // state() from "hidden" to "offer".
    if (online()) start();
    else Q_EMIT changed();
}

AppSettings* PlaylistSuggestionsModel::settings() const { return pages_ ? pages_->context().menu.settings : nullptr; }

bool PlaylistSuggestionsModel::online() const {
    const AppSettings* given = settings();
    return given && given->suggestOnline();
}

// The order of the checks matters: no seeds hides the block whatever the settings say, and an
// error wins over a list. "searching" means online with neither list nor error yet, which includes
// the time before a finder is set.
QString PlaylistSuggestionsModel::state() const {
    const AppSettings* given = settings();
    if (seeds_.isEmpty()) return QStringLiteral("hidden");
    if (!given || !given->suggestOnline())
        return given && !given->suggestOfferHidden() ? QStringLiteral("offer") : QStringLiteral("hidden");
    if (error_) return QStringLiteral("failed");
    if (!suggestions_) return QStringLiteral("searching");
    return suggestions_->isEmpty() ? QStringLiteral("empty") : QStringLiteral("showing");
}

QString PlaylistSuggestionsModel::offerText() {
    return QStringLiteral(
        "Turn this on and we'll find artists you don't have yet that you might want to add to this playlist. "
        "Several artist names on this list will be used to find matches on MusicBrainz and ListenBrainz, with "
        "covers from the Cover Art Archive. Opening a suggestion sends its artist and album names to the iTunes "
        "store for its tracks and previews. No other data will be used or sent.");
}

QStringList PlaylistSuggestionsModel::seedsOf(const QList<ks::Track>& tracks) {
    QStringList seeds;
    for (const SuggestionSeed& seed : SuggestionFinder::seedsOf(artistNamesOf(tracks))) seeds.append(foldName(seed.name));
    return seeds;
}

QSet<QString> PlaylistSuggestionsModel::namesOf(const QList<ks::Track>& tracks) {
    QSet<QString> names;
    for (const ks::Track& track : tracks) {
        names.insert(foldName(track.artistName));
        // A track by A with album artist B gives both names; without an album artist it gives A
        // alone, as the set drops the repeat.
        names.insert(foldName(track.albumArtist.value_or(track.artistName)));
    }
    names.remove(QString());
    return names;
}

// Collects the folded names of artists the user already has: those on the playlist's tracks plus
// those in the selected libraries. The members are read before the first wait and locals are used
// after it, so a later change of tracks_ does not alter a result under way. When the library
// cannot be read, the playlist's names are returned alone.
QCoro::Task<QSet<QString>> PlaylistSuggestionsModel::owned() {
    QSet<QString> names = namesOf(tracks_);
    QPointer<LibraryPages> pages = pages_;
    if (!pages || !pages->library()) co_return names;
    try {
        // The listings of the app's library when there is one, else the library's own list.
        QList<ks::Artist> artists;
        if (LibraryListings* listings = libraryListings(pages->appState()))
            artists = co_await listings->artists(pages->selection());
        else artists = co_await pages->library()->artists(pages->selection());
        for (const ks::Artist& artist : artists) names.insert(foldName(artist.name));
    } catch (...) {
        // The tracks' own names still count.
    }
    names.remove(QString());
    co_return names;
}

// Forgets the search, its list and its error together, so that state() cannot mix an old result
// with a new search. The cards stay and no signal is sent; both are left to the caller.
void PlaylistSuggestionsModel::cancel() {
    search_.reset();
    suggestions_.reset();
    error_.reset();
}

void PlaylistSuggestionsModel::start() {
    cancel();
    if (!seeds_.isEmpty() && finder_) {
        // The finder gets the artist names as written, not the folded seeds, along with the still
        // running task for the owned names.
        search_ = finder_->suggest(artistNamesOf(tracks_), owned());
        connect(search_.get(), &SuggestionSearch::listed, this, [this](const QList<Suggestion>& suggestions) {
            suggestions_ = suggestions;
            cards_->showList(suggestions);
            Q_EMIT changed();
        });
        connect(search_.get(), &SuggestionSearch::failed, this, [this](const QString& message) {
            error_ = message;
            Q_EMIT changed();
        });
    }
    // Takes away the cards of the previous search, which would otherwise stay while state() says
    // "searching".
    if (!suggestions_) cards_->showList({});
    Q_EMIT changed();
}

void PlaylistSuggestionsModel::settingsChanged() {
    // search_ stays set after its results have come, so a change to some other setting does not
    // repeat a finished search.
    if (online() && !search_) start();
    else if (!online() && search_) {
        cancel();
        cards_->showList({});
    }
    Q_EMIT changed();
}

// Also hides the offer, so switching suggestions off later leads to "hidden" and not back to
// "offer". The search is not started here but in settingsChanged(), once the settings report the
// change.
void PlaylistSuggestionsModel::turnOn() {
    AppSettings* given = settings();
    if (!given) return;
    ks::runDetached(given->hideSuggestOffer(), QStringLiteral("suggestion offer not saved: "));
    ks::runDetached(given->setSuggestOnline(true), QStringLiteral("suggestions setting not saved: "));
}

void PlaylistSuggestionsModel::notNow() {
    if (AppSettings* given = settings())
        ks::runDetached(given->hideSuggestOffer(), QStringLiteral("suggestion offer not saved: "));
}

QVariantMap PlaylistSuggestionsModel::suggestionAt(int row) const {
    if (row < 0 || row >= cards_->rows().size()) return {};
    return recordMap(cards_->rows().at(row).toJson());
}

QObject* PlaylistSuggestionsModel::pagesFor(int row) {
    if (row < 0 || row >= cards_->rows().size()) return nullptr;
    auto* pages = new SuggestionPages(finder_, cards_->rows().at(row));
    // The object has no parent, so the QML engine's garbage collector deletes it once no script
    // refers to it. C++ code must not hold a plain pointer to it.
    QQmlEngine::setObjectOwnership(pages, QQmlEngine::JavaScriptOwnership);
    return pages;
}

QJSValue PlaylistSuggestionsModel::menu(int row, QObject* pages) {
    // There is no engine when this object was not made by or handed to QML; the result is then an
    // undefined value, as for a row out of range.
    QJSEngine* engine = qjsEngine(this);
    if (!engine || row < 0 || row >= cards_->rows().size()) return {};
    return FxMenuScript::toScript(*engine,
                                  menuEntries(cards_->rows().at(row), qobject_cast<SuggestionPages*>(pages), finder_));
}

QList<FxMenuEntry> PlaylistSuggestionsModel::menuEntries(const Suggestion& suggestion, const SuggestionPages* pages,
                                                         SuggestionFinder* finder) {
    QList<FxMenuEntry> entries;
    const QUrl artistPage = suggestion.artistPage();
    entries.append(FxMenuEntry{.label = QStringLiteral("Open %1 on MusicBrainz").arg(suggestion.name),
                               .icon = QStringLiteral("person"),
                               .onTap = [artistPage] { openWebAddress(artistPage); }});
    if (const std::optional<QUrl> albumPage = suggestion.albumPage()) {
        const QString album = suggestion.albumTitle.value_or(QString());
        entries.append(FxMenuEntry{.label = QStringLiteral("Open %1 on MusicBrainz").arg(album),
                                   .icon = QStringLiteral("disc"),
                                   .onTap = [page = *albumPage] { openWebAddress(page); }});
    }
    entries.append(FxMenuEntry::dividerLine());
    entries.append(FxMenuEntry::heading(QStringLiteral("Listen on")));
    // No value means the lookup has not answered, and the services show as busy. If the map holds
    // one service, that one has no trailing mark and the others say "Search".
    const std::optional<QMap<ListenService, QUrl>> found = pages ? pages->pages() : std::nullopt;
    QPointer<SuggestionFinder> asked = finder;
    for (ListenService service : listenServices()) {
        FxMenuEntry entry{.label = labelOf(service), .icon = QStringLiteral("headphones")};
        if (!found) entry.trailingBusy = true;
        else if (!found->contains(service)) entry.trailingText = QStringLiteral("Search");
        // The entry can outlive this call, so it holds copies and a guarded pointer. If the finder
        // is gone by the time of the tap, the service's search page opens instead.
        entry.onTap = [asked, suggestion, service] {
            if (asked) openLater(asked->listenLink(suggestion, service));
            else openWebAddress(searchPageOf(service, suggestion.searchQuery()));
        };
        entries.append(entry);
    }
    return entries;
}

} // namespace app

/*
 * Holds the state behind an artist's page and works out what the page shows. start() runs once
 * both the pages and an artist have been set, and then reads the albums, the appearances and
 * credits, and the background in detached tasks. Those reads carry a run number, so a late answer
 * to an older one cannot overwrite a newer one, and their tasks hold the model by QPointer because
 * the page may close meanwhile. A library change runs the reads again through onLibrary(). Edits,
 * separations and re-joins either update the record in place or replace the page with another
 * artist's.
 */
#include "app/ui/library/artist/artist_screen_model.h"

#include "app/books/book_rules.h"
#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/state/artist_backgrounds.h"
#include "app/state/artist_splits.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/fx/menus/item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/base/count_text.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/models/release_types.h"

#include <QCoroTask>

#include <algorithm>

namespace app {

namespace {

QSet<QString> idsOf(const QList<ks::Album>& albums) {
    QSet<QString> ids;
    for (const ks::Album& album : albums) ids.insert(album.id);
    return ids;
}

// Gives none in three cases: the field is absent, it is present without a value, or its value is
// not text. edited() therefore keeps the old text in all three.
std::optional<QString> textIn(const ks::MetadataValues& values, ks::MetadataField field) {
    const auto found = values.find(field);
    if (found == values.end() || !found->second) return std::nullopt;
    if (const auto* text = std::get_if<QString>(&*found->second)) return *text;
    return std::nullopt;
}

} // namespace

ArtistScreenModel::ArtistScreenModel(QObject* parent) : QObject(parent) {}

ArtistScreenModel::~ArtistScreenModel() = default;

// ---- Rules.

QString ArtistScreenModel::roleTitle(ks::CreditRole role) {
    // There is no default label, so a compiler can warn when a new role has no title. The other
    // role leaves the switch and gets the general title below.
    switch (role) {
    case ks::CreditRole::composer: return QStringLiteral("Composed");
    case ks::CreditRole::conductor: return QStringLiteral("Conducted");
    case ks::CreditRole::performer: return QStringLiteral("Performs on");
    case ks::CreditRole::lyricist: return QStringLiteral("Lyrics");
    case ks::CreditRole::arranger: return QStringLiteral("Arranged");
    case ks::CreditRole::producer: return QStringLiteral("Produced");
    case ks::CreditRole::engineer: return QStringLiteral("Engineered");
    case ks::CreditRole::mixer: return QStringLiteral("Mixed");
    case ks::CreditRole::remixer: return QStringLiteral("Remixed");
    case ks::CreditRole::other: break;
    }
    return QStringLiteral("Also credited");
}

// Sections come in the iteration order of credited, and a role whose albums are all left out gets
// no section. An album may stand under several roles: one that is both composed and produced by
// the artist is listed twice, unless it is among the artist's own.
QList<ArtistScreenModel::CreditedSection> ArtistScreenModel::creditedSections(const QList<ks::Album>& own,
                                                                              const QList<ks::Album>& appears,
                                                                              const ks::CreditedAlbums& credited,
                                                                              const QSet<QString>& bookLibraries) {
    const QSet<QString> ownIds = idsOf(own);
    const QSet<QString> appearIds = idsOf(appears);
    QList<CreditedSection> sections;
    for (const auto& [role, albums] : credited) {
        CreditedSection section{role, roleTitle(role), {}};
        for (const ks::Album& album : albums) {
            if (ownIds.contains(album.id)) continue;
            // Only the performer role gives way to the appearances: an album listed there would
            // say the same thing twice, while a composer credit on it still adds something.
            if (role == ks::CreditRole::performer && appearIds.contains(album.id)) continue;
            if (isBookAlbum(album, bookLibraries)) continue;
            section.albums.append(album);
        }
        if (!section.albums.isEmpty()) sections.append(std::move(section));
    }
    return sections;
}

// Copies only the name, sort name and summary; other edited fields reach the page when the artist
// is read again.
ks::Artist ArtistScreenModel::edited(const ks::Artist& artist, const ks::MetadataValues& values) {
    ks::Artist next = artist;
    if (const std::optional<QString> title = textIn(values, ks::MetadataField::title)) next.name = *title;
    if (const std::optional<QString> sort = textIn(values, ks::MetadataField::sortTitle)) next.sortName = *sort;
    if (const std::optional<QString> summary = textIn(values, ks::MetadataField::summary)) next.summary = *summary;
    return next;
}

// ---- Inputs and start.

void ArtistScreenModel::setPages(LibraryPages* pages) {
    // The first pages object stays for the model's whole life, since start() connects to it and
    // reads its stores.
    if (pages_ || !pages) return;
    pages_ = pages;
    Q_EMIT inputsChanged();
    start();
}

QVariantMap ArtistScreenModel::artistData() const { return hasArtist_ ? artistMap(artist_) : QVariantMap(); }

void ArtistScreenModel::setArtist(const QVariantMap& artist) {
    if (hasArtist_) return; // the page keeps its own copy from now on
    const std::optional<ks::Artist> record = artistFrom(artist);
    // A map that holds no artist leaves hasArtist_ false, so a later call can still set one.
    if (!record) return;
    artist_ = *record;
    hasArtist_ = true;
    Q_EMIT changed();
    start();
}

// Unlike the pages and the artist, the navigator may change at any time: it is looked up when a
// page is to be opened or replaced, and start() does not wait for it.
void ArtistScreenModel::setNavigator(QObject* navigator) {
    if (navigator_ == navigator) return;
    navigator_ = navigator;
    Q_EMIT inputsChanged();
}

// Before the pages are set callers get one shared empty context, so the reference is valid for as
// long as they hold it.
const LibraryContext& ArtistScreenModel::context() const {
    static const LibraryContext none;
    return pages_ ? pages_->context() : none;
}

CombinedBackend* ArtistScreenModel::library() const { return context().library(); }

ArtistBackgrounds* ArtistScreenModel::backgrounds() const { return pages_ ? pages_->stores().backgrounds : nullptr; }

// Called from both setters, and does nothing until the second of them has delivered. The order in
// which the page sets its inputs therefore does not matter.
void ArtistScreenModel::start() {
    if (started_ || !hasArtist_ || !pages_) return;
    started_ = true;
    app_ = pages_->appState();
    // Both counters are noted before the signal is connected and the reads begin, so onLibrary()
    // compares against the state these reads started from.
    version_ = app_ ? app_->libraryVersion() : 0;
    revision_ = library() ? library()->artistsVersion() : 0;
    if (app_) connect(app_, &AppState::changed, this, &ArtistScreenModel::onLibrary);
    const LibraryContext& own = context();
    if (own.menu.turnedOff) connect(own.menu.turnedOff, &TurnedOff::changed, this, &ArtistScreenModel::changed);
    connect(pages_, &LibraryPages::contextChanged, this, [this] {
        updateTarget();
        Q_EMIT changed();
    });

    // A background the store already knows shows on the first frame.
    if (ArtistBackgrounds* store = backgrounds(); store && store->isKnown(artist_.id)) background_ = store->known(artist_.id);
    loadBackground();
    // There is no earlier list to fall back on, so a failure is shown as one.
    readAlbums(false);
    readExtras();
    updateTarget();
    Q_EMIT changed();
}

// ---- Reads.

void ArtistScreenModel::readAlbums(bool keepOnFailure) {
    const quint64 run = ++runs_;
    // Copied before the fields below change, for the case where the new read fails.
    const PageRead<QList<ks::Album>> before = albums_;
    albums_.run = run;
    albums_.done = false;
    if (!keepOnFailure) {
        albums_.value.reset();
        albums_.error = nullptr;
    }
    // The lambda captures nothing and gets all it needs as arguments. Arguments are kept in the
    // coroutine's frame, while captures would end with the lambda object, before the read is done.
    ks::runDetached(
        [](QPointer<ArtistScreenModel> self, CombinedBackend* from, QString id, quint64 mine, bool keep,
           PageRead<QList<ks::Album>> previous) -> QCoro::Task<void> {
            std::optional<QList<ks::Album>> albums;
            std::exception_ptr failure;
            try {
                // A missing library takes the same way as a failed read, so on a first read the
                // page shows an error instead of loading on.
                if (!from) throw ks::Error(QStringLiteral("No library is connected."));
                albums = co_await from->albumsForArtist(id);
            } catch (...) {
                failure = std::current_exception();
            }
            // The page is gone or a newer read has begun, and that read will report its own
            // result.
            if (!self || self->albums_.run != mine) co_return;
            if (failure && keep) {
                // A failed read after a library change keeps what was shown.
                previous.run = mine;
                previous.done = true;
                self->albums_ = previous;
            } else {
                self->albums_.done = true;
                // On success this also replaces an older list, and the line after it clears an
                // older error, because failure is then null.
                self->albums_.value = std::move(albums);
                self->albums_.error = failure;
            }
            Q_EMIT self->changed();
            Q_EMIT self->albumsSettled();
        }(this, library(), artist_.id, run, keepOnFailure, before),
        QStringLiteral("artist albums not read: "));
}

// Starts the appearances and the credits together and marks them done only when both have ended.
// Until then settled() stays false, so the page does not call itself empty too early.
void ArtistScreenModel::readExtras() {
    const quint64 run = ++extrasRun_;
    extrasDone_ = false;
    CombinedBackend* combined = library();
    if (!combined) {
        // Without a library both outcomes are finished at once with empty lists, so readers of
        // appears_ and credited_ need no case of their own for it.
        appears_ = std::make_shared<SharedOutcome<QList<ks::Album>>>();
        appears_->finish({});
        credited_ = std::make_shared<SharedOutcome<ks::CreditedAlbums>>();
        credited_->finish({});
        extrasDone_ = true;
        return;
    }
    // The outcomes are shared pointers: the page reads its sections from them, and the play
    // target's loader is given the same two.
    appears_ = startAppearsOn(*combined, artist_.id);
    credited_ = startCreditedOn(*combined, artist_.id);
    ks::runDetached(
        [](QPointer<ArtistScreenModel> self, PendingAppears appears, PendingCredited credited,
           quint64 mine) -> QCoro::Task<void> {
            co_await SharedOutcome<QList<ks::Album>>::wait(appears);
            co_await SharedOutcome<ks::CreditedAlbums>::wait(credited);
            // A newer readExtras() has put other outcomes in place, and extrasDone_ now belongs to
            // those.
            if (!self || self->extrasRun_ != mine) co_return;
            self->extrasDone_ = true;
            Q_EMIT self->changed();
            Q_EMIT self->extrasSettled();
        }(this, appears_, credited_, run),
        QStringLiteral("artist credits not read: "));
}

// Looks up the picture for the record as it is now. It may run again while an earlier lookup is
// under way, for example after an edit, and the run number decides which answer counts.
void ArtistScreenModel::loadBackground() {
    ArtistBackgrounds* store = backgrounds();
    CombinedBackend* combined = library();
    if (!store || !combined) return;
    const quint64 run = ++backgroundRuns_;
    ks::runDetached(
        [](QPointer<ArtistScreenModel> self, ArtistBackgrounds* store, CombinedBackend* from, ks::Artist artist,
           quint64 mine) -> QCoro::Task<void> {
            std::optional<QUrl> found;
            try {
                found = co_await store->resolve(artist, *from);
            } catch (...) {
                // A failed lookup leaves the picture as it is.
                co_return;
            }
            if (!self) co_return;
            // Only the latest lookup may change the picture.
            if (self->backgroundRuns_ == mine && found != self->background_) {
                // A lookup that ends without a picture clears the one shown. Nothing is signalled
                // when the answer equals the present picture.
                self->background_ = found;
                Q_EMIT self->changed();
            }
            Q_EMIT self->backgroundSettled();
        }(this, store, combined, artist_, run),
        QStringLiteral("artist background not found: "));
}

// AppState::changed can fire for other reasons, so work is done only when one of the two counters
// has moved: with the library version still 7 but the artists' version going from 3 to 4,
// everything is read again.
void ArtistScreenModel::onLibrary() {
    CombinedBackend* combined = library();
    if (!app_ || !combined) return;
    const qint64 version = app_->libraryVersion();
    const qint64 revision = combined->artistsVersion();
    if (version == version_ && revision == revision_) return;
    // Noted before the reads start, so further signals for the same change do nothing.
    version_ = version;
    revision_ = revision;
    refetchArtist();
    // The list on the page survives if this read fails.
    readAlbums(true);
    readExtras();
    updateTarget();
    Q_EMIT changed();
}

// The lookup goes by name and library, using a copy of the record taken now. A failure or an
// unknown name leaves the page's record alone.
void ArtistScreenModel::refetchArtist() {
    CombinedBackend* combined = library();
    if (!combined) return;
    ks::runDetached(
        [](QPointer<ArtistScreenModel> self, CombinedBackend* from, ks::Artist artist) -> QCoro::Task<void> {
            std::optional<ks::Artist> fresh;
            try {
                fresh = co_await from->artistNamed(artist.name, artist.library);
            } catch (...) {
                co_return;
            }
            // A name can lead to another artist, so the answer counts only if it has the id that
            // the page stands for at this moment.
            if (!self || !fresh || fresh->id != self->artist_.id) co_return;
            self->artist_ = *fresh;
            self->updateTarget();
            Q_EMIT self->changed();
            // The fresh record may lead to a different picture than the old one did.
            self->loadBackground();
        }(this, combined, artist_),
        QStringLiteral("artist not read again: "));
}

// ---- Separations, re-joins and renames.

std::optional<ks::Artist> ArtistScreenModel::madeUpNamed(const QString& name) const {
    if (!CombinedBackend::isServerTag(CombinedBackend::tagOf(artist_.library.id))) return std::nullopt;
    ks::Artist made;
    made.id = ids::madeUpArtistId(artist_.library.id, name);
    made.name = name.trimmed();
    made.sortName = made.name;
    made.library = artist_.library;
    return made;
}

void ArtistScreenModel::replaceWith(const ks::Artist& artist) {
    // The cast gives null for a missing navigator or one of another type, and then the page simply
    // stays.
    if (auto* navigator = qobject_cast<ShellNavigator*>(navigator_.data())) navigator->replaceTop(artistPage(artist));
}

// After the artist has been separated into several names, the page moves on to the first of them.
// A lookup that fails or finds nothing falls back to a made-up record, and if there is none
// either, the page stays.
QCoro::Task<void> ArtistScreenModel::separated(QStringList names) {
    // Taken before the first co_await: the model may be destroyed while the coroutine waits, and
    // after that its members must not be touched.
    QPointer<ArtistScreenModel> self = this;
    CombinedBackend* combined = library();
    if (names.isEmpty() || !combined) co_return;
    std::optional<ks::Artist> found;
    try {
        found = co_await combined->artistNamed(names.first(), artist_.library);
    } catch (...) {
    }
    if (!self) co_return;
    if (!found) found = madeUpNamed(names.first());
    if (found) replaceWith(*found);
}

// The counterpart of separated(): once names are joined again, a page of a made-up artist goes
// back to the artist that existed before. Pages of other artists stay, as their id does not depend
// on the separation.
QCoro::Task<void> ArtistScreenModel::undone(QList<ArtistSplit> splits) {
    QPointer<ArtistScreenModel> self = this;
    CombinedBackend* combined = library();
    if (!combined || !CombinedBackend::isMadeUpArtist(artist_.id) || splits.isEmpty()) co_return;
    const ArtistSplit before = splits.first();
    std::optional<ks::Artist> found;
    try {
        found = co_await combined->artistNamed(before.name, artist_.library);
    } catch (...) {
    }
    if (!self) co_return;
    // The id has to match too, because the name alone could lead to another artist than the one
    // that was split.
    if (found && found->id == before.id) {
        replaceWith(*found);
        co_return;
    }
    // Id and name come from the stored split and the library from the page, which is enough to
    // open the artist again when the lookup does not give it.
    ks::Artist rebuilt;
    rebuilt.id = before.id;
    rebuilt.name = before.name;
    rebuilt.sortName = before.name;
    rebuilt.library = artist_.library;
    replaceWith(rebuilt);
}

void ArtistScreenModel::edit() { ks::runDetached(editArtist(), QStringLiteral("artist not edited: ")); }

// Shows the editor, then lets renameStep() decide whether the change leads to another page. If
// not, the new values are shown at once and the artist is read again to take over what the library
// now holds.
QCoro::Task<void> ArtistScreenModel::editArtist() {
    QPointer<ArtistScreenModel> self = this;
    ItemEditors* editors = context().menu.editors;
    if (!editors) co_return;
    // Braced lists stay out of the awaited call (GCC 12 cannot build them there).
    const QList<EditTarget> targets{EditTarget::ofArtist(artist_)};
    const QList<EditTarget> noTracks;
    const std::optional<ks::MetadataValues> values =
        co_await editors->showEditMetadata(artist_.name, ks::ItemKind::artist, targets, noTracks);
    // No values or an empty set means there is nothing to apply. The page may also have closed
    // while the editor was open.
    if (!values || values->empty() || !self) co_return;
    const bool tookOver = co_await renameStep(*values);
    if (!self || tookOver) co_return;
    // This must come before the reads below, since both take a copy of artist_; refetchArtist()
    // then looks for the new name, not the old one.
    artist_ = edited(artist_, *values);
    updateTarget();
    Q_EMIT changed();
    loadBackground();
    refetchArtist();
}

// Handles a new name for a made-up artist whose source takes titles. Its id is made from its name,
// so a new name means a new id, and the page has to be replaced instead of updated. False sends
// editArtist() on to update the record in place; true tells it to stop.
QCoro::Task<bool> ArtistScreenModel::renameStep(ks::MetadataValues values) {
    QPointer<ArtistScreenModel> self = this;
    CombinedBackend* combined = library();
    const std::optional<QString> title = textIn(values, ks::MetadataField::title);
    if (!combined || !title || !CombinedBackend::isMadeUpArtist(artist_.id) ||
        !combined->sourceTakes(artist_.id, ks::ItemKind::artist).contains(ks::MetadataField::title))
        co_return false;
    const QPointer<QObject> navigator = navigator_;
    // The index of the artist's source is built again (it gives up waiting after 20 s).
    if (auto* indexing = dynamic_cast<ArtistsIndexing*>(combined->artistsIndex())) {
        const QStringList ids{artist_.id};
        co_await indexing->refreshArtists(ids);
    }
    // The page is gone, so true ends editArtist() as well.
    if (!self) co_return true;
    std::optional<ks::Artist> found;
    try {
        found = co_await combined->artistNamed(*title, artist_.library);
    } catch (...) {
    }
    if (!self) co_return true;
    // The index may not know the new name yet, and a record made from that name then stands in for
    // it.
    if (!found) found = madeUpNamed(*title);
    if (found)
        if (auto* shell = qobject_cast<ShellNavigator*>(navigator.data())) shell->replaceTop(artistPage(*found));
    co_return true;
}

// ---- What the page shows.

QString ArtistScreenModel::picture() const {
    CombinedBackend* combined = library();
    if (!combined || !artist_.thumb) return {};
    const std::optional<QUrl> uri = combined->imageUri(*artist_.thumb, 600);
    return uri ? uri->toString() : QString();
}

QString ArtistScreenModel::libraryTag() const {
    CombinedBackend* combined = library();
    // With fewer than two libraries there is nothing to tell apart, so no tag is shown. Otherwise
    // the library's name from the backend comes first, and the name on the artist's record is used
    // when that is empty.
    if (!combined || combined->libraries().size() < 2) return {};
    const QString named = combined->libraryNameOf(artist_.library.id);
    return named.isEmpty() ? artist_.library.name : named;
}

// A failed album read without an older list leaves no value, so the page never counts as settled
// then, and empty() and composerOnly() stay false instead of claiming that the artist has nothing.
bool ArtistScreenModel::settled() const { return albums_.value.has_value() && extrasDone_; }

// Worked out anew on each call from what has arrived so far. An outcome that is still running
// counts as empty, and its value is read only once it is done.
QList<ArtistScreenModel::CreditedSection> ArtistScreenModel::keptCredits() const {
    if (!appears_ || !credited_) return {};
    const QList<ks::Album> appears = appears_->isDone() ? appears_->value() : QList<ks::Album>{};
    const ks::CreditedAlbums credited = credited_->isDone() ? credited_->value() : ks::CreditedAlbums{};
    return creditedSections(ownAlbums(), appears, credited, context().menu.books());
}

// The appearances are tested on their own because keptCredits() uses them only as a filter and
// does not return them.
bool ArtistScreenModel::empty() const {
    if (!settled()) return false;
    const bool noAppears = !appears_ || !appears_->isDone() || appears_->value().isEmpty();
    return ownAlbums().isEmpty() && noAppears && keptCredits().isEmpty();
}

// True when the artist has no albums of its own and a composer section is among the kept credits.
// Sections for further roles do not make it false, and the appearances are not looked at.
bool ArtistScreenModel::composerOnly() const {
    if (!settled() || !ownAlbums().isEmpty()) return false;
    const QList<CreditedSection> kept = keptCredits();
    return std::any_of(kept.begin(), kept.end(), [](const CreditedSection& s) { return s.role == ks::CreditRole::composer; });
}

QVariantMap ArtistScreenModel::details() const {
    QVariantMap shown;
    // An empty list counts as not loaded here, so the count and its word are left out of the map
    // instead of showing a zero.
    const bool loaded = albums_.value.has_value() && !albums_.value->isEmpty();
    shown.insert(QStringLiteral("albumsLoaded"), loaded);
    if (loaded) {
        const qsizetype count = albums_.value->size();
        shown.insert(QStringLiteral("count"), QString::number(count));
        shown.insert(QStringLiteral("countWord"), ks::countWord(count, QStringLiteral(" album"), QStringLiteral(" albums")));
    }
    shown.insert(QStringLiteral("ratingId"), artist_.id);
    // Without a rating the entry is present but holds an invalid variant, which differs from a
    // rating of 0.
    shown.insert(QStringLiteral("ratingFallback"), artist_.rating ? QVariant(*artist_.rating) : QVariant());
    const TurnedOff* off = context().menu.turnedOff;
    shown.insert(QStringLiteral("off"), off && off->isOff(ks::ItemKind::artist, artist_.id));
    // The key is missing when there is no summary to display.
    if (const std::optional<QString> summary = displaySummary(artist_.summary)) shown.insert(QStringLiteral("summary"), *summary);
    return shown;
}

// A list in hand comes before an error, so "failed" appears only when there is nothing to show.
// For example, an empty list gives "loading" while the credits are being read and "ready" once
// they are done.
QString ArtistScreenModel::albumsState() const {
    if (albums_.value) {
        // Nothing of its own yet: the page waits for the other sections before it says so.
        if (albums_.value->isEmpty() && !extrasDone_) return QStringLiteral("loading");
        return QStringLiteral("ready");
    }
    if (albums_.error) return QStringLiteral("failed");
    return QStringLiteral("loading");
}

QVariantMap ArtistScreenModel::albumsError() const {
    // Filled in the same case in which albumsState() says "failed", and empty otherwise.
    if (!albums_.error || albums_.value) return {};
    const FxErrorText text = FxErrorText::of(albums_.error);
    return {{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
}

QVariantList ArtistScreenModel::cards(const QList<ks::Album>& albums) const {
    QVariantList shown;
    CombinedBackend* combined = library();
    const TurnedOff* off = context().menu.turnedOff;
    for (const ks::Album& album : albums) {
        QVariantMap card = albumMap(album);
        // An album without a thumb, or one read without a library, gets an empty cover string, so
        // the key is present on each card.
        const std::optional<QUrl> cover = combined && album.thumb ? combined->imageUri(*album.thumb, 400) : std::nullopt;
        card.insert(QStringLiteral("cover"), cover ? cover->toString() : QString());
        card.insert(QStringLiteral("off"), off && off->albumOff(album));
        shown.append(card);
    }
    return shown;
}

// The artist's own releases come first, then the appearances, then one section for each credited
// role. Nothing is listed before the albums have arrived, even if the credits are already there,
// since creditedSections() needs the artist's own albums to leave them out.
QVariantList ArtistScreenModel::sectionList() const {
    QVariantList sections;
    if (!albums_.value) return sections;
    const auto add = [&](const QString& title, bool showArtist, const QList<ks::Album>& albums) {
        sections.append(QVariantMap{{QStringLiteral("title"), title},
                                    {QStringLiteral("showArtist"), showArtist},
                                    {QStringLiteral("albums"), cards(albums)}});
    };
    // The artist's name is left off the cards of its own releases; the sections below ask for it,
    // as those albums may belong to others.
    for (const ks::ReleaseSection& section : ks::releaseSections(*albums_.value)) add(section.heading, false, section.albums);
    if (appears_ && appears_->isDone() && !appears_->value().isEmpty()) add(QStringLiteral("Appears on"), true, appears_->value());
    for (const CreditedSection& section : keptCredits()) add(section.title, true, section.albums);
    return sections;
}

// Safe to call again after any change to the artist or the context: a new target is made only on
// the first call or when the name differs from its label. Otherwise the same object stays and its
// fields are set again.
void ArtistScreenModel::updateTarget() {
    const LibraryContext& own = context();
    QPointer<ArtistScreenModel> self = this;
    if (!target_ || target_->label() != artist_.name) {
        // The loader looks at the model when it is called, not when it is made, so a kept target
        // plays the current artist with the current outcomes. Once the page is gone it gives no
        // tracks.
        TrackLoader load = [self]() -> QCoro::Task<QList<ks::Track>> {
            if (!self || !self->library()) co_return QList<ks::Track>{};
            co_return co_await tracksOfArtist(*self->library(), self->artist_, self->appears_, self->credited_);
        };
        target_ = std::make_unique<PlayTarget>(own, std::move(load), artist_.name);
    }
    target_->picked = {artist_.id};
    target_->thumb = artist_.thumb;
    target_->radio = ks::RadioSeed::artist(artist_);
    target_->menuExtra = {turnOffEntry(own.menu, OffItem{ks::ItemKind::artist, artist_.id, artist_.name, std::nullopt,
                                                         artist_.library.id})};
    FxMenuEntry editEntry{.label = QStringLiteral("Edit metadata…"), .icon = QStringLiteral("pencil"), .shortcut = QStringLiteral("E")};
    editEntry.onTap = [self] {
        if (self) self->edit();
    };
    // Assigned and not appended, so the separation entries added below do not pile up when this
    // runs again.
    target_->menuTail = {editEntry};
    if (own.menu.editors) {
        SeparationSteps steps;
        // These callbacks may be called after the page has closed, so each tests the pointer
        // before it starts its coroutine.
        steps.separated = [self](const QStringList& names) {
            if (self) ks::runDetached(self->separated(names), QStringLiteral("separated artist not shown: "));
        };
        steps.undone = [self](const QList<ArtistSplit>& splits) {
            if (self) ks::runDetached(self->undone(splits), QStringLiteral("rejoined artist not shown: "));
        };
        target_->menuTail.append(own.menu.editors->separateArtistEntries(artist_, steps));
    }
}

// ---- Actions.

void ArtistScreenModel::openAlbum(const QVariantMap& album) {
    // A map that holds no album opens nothing. The call below names its namespace because this
    // method hides the free function of the same name.
    if (const std::optional<ks::Album> record = albumFrom(album))
        app::openAlbum(qobject_cast<ShellNavigator*>(navigator_.data()), *record);
}

// Opens an artist from a name and, where the map has one, an id. The work goes on in a detached
// task that does not use the model, so the artist can still be opened after this page is gone.
void ArtistScreenModel::openArtistRef(const QVariantMap& ref) {
    // A copy and not a reference, since the callback below keeps it beyond this call.
    const LibraryContext own = context();
    ks::ArtistRef artist{ref.value(QStringLiteral("name")).toString(), std::nullopt};
    // A missing or null id stays none instead of turning into an empty string, which would look
    // like an id.
    if (const QVariant id = ref.value(QStringLiteral("id")); id.isValid() && !id.isNull()) artist.id = id.toString();
    QPointer<QObject> navigator = navigator_;
    const ArtistOpen open = [own, navigator](const ks::Artist& found) {
        // The navigator is handed over as a function, so it is looked up at the time of opening
        // and is null if it has been destroyed by then.
        if (own.openArtist) own.openArtist(found, [navigator] { return navigator.data(); });
    };
    ks::runDetached(app::openArtistRef(own.menu, artist_.library, artist, open), QStringLiteral("artist not opened: "));
}

} // namespace app

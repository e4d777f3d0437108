/*
 * Keeps the edits of one track, album or artist apart from the values they started from, and
 * writes only the difference. The constructor fills texts_ from target_, setters change the
 * pending state and call notify, and save gathers a Pending, asks mayJoin, runs write and lets
 * rebase turn the saved values into the new start. Chosen files and online picks both reach their
 * PendingPicture through usePicture. Methods that go on using members after an await hold a copy
 * of alive_, which tells them whether the session still exists.
 */
#include "app/ui/info/metadata_edit_session.h"

#include "app/backends/plex/plex_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_ids.h"
#include "app/state/artist_backgrounds.h"
#include "app/state/ratings_store.h"
#include "app/ui/info/artwork_bytes.h"
#include "app/ui/info/edit_values.h"
#include "app/ui/info/file_hints.h"
#include "ks_core/base/error.h"
#include "ks_core/base/picked_file.h"
#include "ks_core/models/artwork_edit.h"
#include "ks_core/names.h"

namespace app {
namespace {

// A picture's load when its bytes are already at hand (an online pick).
std::function<QCoro::Task<QByteArray>()> bytesAtHand(QByteArray bytes) {
    // The closure owns the bytes and the coroutine reads them through it, so the function object
    // has to live until its task is finished; usePicture sees to this by holding `load` in its own
    // frame.
    return [bytes = std::move(bytes)]() -> QCoro::Task<QByteArray> { co_return bytes; };
}

} // namespace

using ks::ItemKind;
using ks::MetadataField;

MetadataEditSession::MetadataEditSession(Services services, EditTarget target, QList<EditTarget> tracks)
    : services_(std::move(services)), target_(std::move(target)), tracks_(std::move(tracks)) {
    CombinedBackend& library = *services_.library;
    book_ = target_.kind != ItemKind::artist && EditValues::editsBook({target_}, services_.bookLibraries);
    if (target_.kind == ItemKind::track) {
        // A track has no cover of its own here, so its album is the item whose picture is edited;
        // without an albumId artItem_ stays empty and both artwork rights stay false.
        if (target_.albumId) artItem_ = std::make_pair(*target_.albumId, target_.library);
    } else {
        artItem_ = std::make_pair(target_.id, target_.library);
    }
    // background_ doubles as the switch for background editing: it is set only for an artist when
    // a background store is given, and setNewBackground, findBackground and readBackground do
    // nothing while it is empty.
    if (target_.kind == ItemKind::artist && services_.backgrounds) {
        ks::Artist artist;
        artist.id = target_.id;
        artist.name = target_.name;
        artist.sortName = target_.name;
        artist.library = target_.library;
        artist.background = target_.background;
        background_ = artist;
    }
    if (artItem_) {
        const ItemKind artKind = target_.kind == ItemKind::track ? ItemKind::album : target_.kind;
        canSetArt_ = canSetArtworkOf(library, artItem_->first, artKind);
        canRemoveArt_ = canRemoveArtworkOf(library, artItem_->first, artKind);
    }
    offered_ = library.editableFieldsFor(target_.id, target_.kind);
    editable_ = EditValues::editable(offered_, target_.kind, book_);
    hasCompilation_ = EditValues::hasCompilation(offered_, target_.kind, book_);
    for (MetadataField field : editable_) texts_[field] = startText(field);
    if (const auto flag = target_.value(MetadataField::compilation))
        compilationInitial_ = std::holds_alternative<bool>(*flag) && std::get<bool>(*flag);
    // An unrated item starts at 0, so setRating(0) on it is no change, while setRating(4) is one.
    ratingInitial_ = target_.rating.value_or(0);
    // Runs after the start texts are in place. changed() compares with target_, so a text that
    // comes out of here differing from its value there counts as a pending change at once.
    FileHints::fill(target_, tracks_, texts_);
    readKept();
}

// The flag outlives the session through the copies that running coroutines hold, so they can read
// false from it without touching freed members.
MetadataEditSession::~MetadataEditSession() { *alive_ = false; }

QString MetadataEditSession::label(MetadataField field) const { return EditValues::label(field, kind(), book_); }

void MetadataEditSession::setText(MetadataField field, const QString& text) {
    if (!texts_.contains(field)) return;
    const QString before = texts_.value(field);
    if (before == text) return;
    // Compared before the title is overwritten: with title and sort title both "North", typing
    // "Norths" changes both, while a sort title of "North, The" differs from the old title and
    // stays.
    if (field == MetadataField::title && texts_.contains(MetadataField::sortTitle)) {
        const QString sort = texts_.value(MetadataField::sortTitle);
        if (sort.trimmed().isEmpty() || sort == before) texts_[MetadataField::sortTitle] = text;
    }
    texts_[field] = text;
    notify();
}

QString MetadataEditSession::startText(MetadataField field) const {
    return EditValues::toText(target_.value(field));
}

bool MetadataEditSession::changed(MetadataField field) const {
    return texts_.contains(field) && EditValues::changedIn(field, texts_.value(field), target_);
}

// Each changed field counts once, and the rating, compilation flag, picture and background add one
// each: two changed texts and a new rating give 3.
int MetadataEditSession::changeCount() const {
    int count = 0;
    for (MetadataField field : editable_)
        if (changed(field)) ++count;
    return count + int(compilationChanged()) + int(ratingChanged()) + int(artChanged()) + int(backgroundChanged());
}

void MetadataEditSession::setRating(double rating) {
    rating_ = rating;
    notify();
}

void MetadataEditSession::revertRating() {
    rating_.reset();
    notify();
}

void MetadataEditSession::setCompilation(bool on) {
    compilation_ = on;
    notify();
}

void MetadataEditSession::revertCompilation() {
    compilation_.reset();
    notify();
}

void MetadataEditSession::setNewArt(QByteArray bytes, std::optional<QString> credit) {
    art_.set(std::move(bytes), std::move(credit));
    error_.reset();
    notify();
}

void MetadataEditSession::removeArt() {
    art_.remove();
    error_.reset();
    notify();
}

void MetadataEditSession::revertArt() {
    art_.revert();
    notify();
}

void MetadataEditSession::setNewBackground(QByteArray bytes, std::optional<QString> credit) {
    if (!background_) return;
    backgroundPicture_.set(std::move(bytes), std::move(credit));
    error_.reset();
    notify();
}

void MetadataEditSession::removeBackground() {
    if (!background_) return;
    backgroundPicture_.remove();
    error_.reset();
    notify();
}

void MetadataEditSession::revertBackground() {
    backgroundPicture_.revert();
    notify();
}

QCoro::Task<void> MetadataEditSession::useArtFile(QString path) { return usePictureFile(std::move(path), false); }

QCoro::Task<void> MetadataEditSession::useBackgroundFile(QString path) { return usePictureFile(std::move(path), true); }

QCoro::Task<void> MetadataEditSession::usePictureFile(QString path, bool forBackground) {
    if (forBackground ? !background_ : !canSetArt_) co_return;
    if (!PendingPicture::takesFile(path)) {
        setError(forBackground ? QStringLiteral("Use a JPG, PNG or WebP image for the background.")
                               : QStringLiteral("Use a JPG, PNG or WebP image for artwork."));
        co_return;
    }
    // Read away from the window; what is not a regular file (a named pipe) is refused unopened.
    std::function<QCoro::Task<QByteArray>()> load = [path] { return ks::readPickedFileInBackground(path, PendingPicture::largestFile); };
    QCoro::Task<void> using_ = usePicture(std::move(load), std::nullopt, forBackground);
    co_await std::move(using_);
}

QCoro::Task<void> MetadataEditSession::usePicture(std::function<QCoro::Task<QByteArray>()> load,
                                                  std::optional<QString> credit, bool forBackground) {
    // The reference points into the session, so after the awaits it may be used only once the
    // alive check has passed. busy belongs to one picture: a second load for the cover is dropped
    // while the first runs, yet a background can load beside it.
    PendingPicture& picture = forBackground ? backgroundPicture_ : art_;
    if (picture.busy) co_return;
    const std::shared_ptr<bool> alive = alive_;
    picture.busy = true;
    error_.reset();
    notify();
    // After the handlers below, exactly one of these two holds a value. A failure leaves the
    // earlier pending picture in place; a success also clears error_, since `failure` is then
    // empty.
    std::optional<QByteArray> normalised;
    std::optional<QString> failure;
    try {
        QCoro::Task<QByteArray> loading = load();
        QByteArray loaded = co_await std::move(loading);
        QCoro::Task<QByteArray> reading = artworkBytes(std::move(loaded));
        normalised = co_await std::move(reading);
    } catch (const NotAnImage&) {
        failure = QStringLiteral("That file is not an image Kestrand can read.");
    } catch (const std::exception& error) {
        failure = QStringLiteral("Could not read the image: %1").arg(ks::messageOf(error));
    }
    // Has to come before picture.busy, because the reference dangles once the session is gone.
    if (!*alive) co_return;
    picture.busy = false;
    if (normalised) picture.set(std::move(*normalised), std::move(credit));
    error_ = failure;
    notify();
}

// The kind decides where the search words come from. For a track whose album artist is "North" the
// request asks for "North", whatever artist text is typed; the typed artist counts only when no
// album artist is known. An album takes its artist from target_, so a newly typed album artist
// does not reach the picker.
ArtworkPickRequest MetadataEditSession::artRequest() const {
    // A typed value: its trimmed text, the first of its names for an artist field, else the fallback.
    const auto typed = [this](ks::MetadataField field, const QString& fallback, bool names) {
        const QString text = texts_.value(field).trimmed();
        if (text.isEmpty()) return fallback;
        if (!names) return text;
        const QStringList split = ks::splitNames(QStringList{text});
        return split.isEmpty() ? fallback : split.first().trimmed();
    };
    ArtworkPickRequest request;
    switch (target_.kind) {
    case ks::ItemKind::track:
        request.kind = ks::ItemKind::album;
        request.artist = target_.albumArtist && !target_.albumArtist->isEmpty()
                             ? *target_.albumArtist
                             : typed(ks::MetadataField::artist, target_.artistName.value_or(QString()), true);
        request.album = typed(ks::MetadataField::album, startText(ks::MetadataField::album), false);
        break;
    case ks::ItemKind::album:
        request.kind = ks::ItemKind::album;
        request.artist = target_.artistName.value_or(QString());
        request.album = typed(ks::MetadataField::title, target_.name, false);
        break;
    case ks::ItemKind::artist:
        request.kind = ks::ItemKind::artist;
        request.artist = typed(ks::MetadataField::title, target_.name, false);
        break;
    }
    return request;
}

QCoro::Task<void> MetadataEditSession::findArt() {
    // busy is tested here so that the picker does not open for nothing; usePicture tests it again,
    // as another load can have begun while the picker was open.
    if (!canSetArt_ || !services_.pickArtwork || art_.busy) co_return;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::optional<PickedArtwork>> picking = services_.pickArtwork(artRequest());
    std::optional<PickedArtwork> picked = co_await std::move(picking);
    if (!*alive || !picked) co_return;
    QByteArray bytes = std::move(picked->bytes);
    QCoro::Task<void> using_ = usePicture(bytesAtHand(std::move(bytes)), picked->candidate.credit, false);
    co_await std::move(using_);
}

QCoro::Task<void> MetadataEditSession::findBackground() {
    if (!background_ || !services_.pickArtwork || backgroundPicture_.busy) co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString typed = texts_.value(ks::MetadataField::title).trimmed();
    ArtworkPickRequest request{.artist = typed.isEmpty() ? target_.name : typed, .kind = ks::ItemKind::artist,
                               .album = std::nullopt, .background = true};
    QCoro::Task<std::optional<PickedArtwork>> picking = services_.pickArtwork(std::move(request));
    std::optional<PickedArtwork> picked = co_await std::move(picking);
    if (!*alive || !picked) co_return;
    QByteArray bytes = std::move(picked->bytes);
    QCoro::Task<void> using_ = usePicture(bytesAtHand(std::move(bytes)), picked->candidate.credit, true);
    co_await std::move(using_);
}

// Each owner adds the place its picture comes out of, chosen by writesTags() and the kind. Two
// owners that write tags add the same phrase, and removing duplicates keeps the sentence from
// naming it twice.
QString MetadataEditSession::artRemovalText() const {
    const QList<ks::MusicBackend*> owners = ownersFor(*services_.library, {target_.id});
    QStringList places;
    for (ks::MusicBackend* owner : owners) {
        if (!owner->writesTags())
            places.append(owner->displayName());
        else if (kind() == ItemKind::artist)
            places.append(QStringLiteral("the library index"));
        else
            places.append(QStringLiteral("the library index and the tags of every track on this album"));
    }
    places.removeDuplicates();
    return QStringLiteral("It comes out of %1 when you save.").arg(andList(places));
}

// The order decides: a pending removal hides everything, then come the bytes held here, then the
// source's thumb. savedRemoved is needed because target_.thumb keeps its old value after a save,
// and the removed picture would show again.
QString MetadataEditSession::currentArt() const {
    if (art_.removed) return {};
    if (const std::optional<QByteArray> bytes = art_.shownBytes()) return PendingPicture::addressOf(*bytes);
    if (art_.savedRemoved || !target_.thumb) return {};
    const std::optional<QUrl> address = services_.library->imageUri(*target_.thumb, 400);
    return address ? address->toString() : QString();
}

QString MetadataEditSession::ownerName() const {
    const QList<ks::MusicBackend*> owners = ownersFor(*services_.library, {target_.id});
    if (owners.isEmpty() || owners.first() == services_.library) return {};
    return owners.first()->displayName();
}

QCoro::Task<void> MetadataEditSession::confirmRemoveArt() {
    if (!canRemoveArt_ || !services_.ask) co_return;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<bool> asking = services_.ask(QStringLiteral("Remove the artwork?"), artRemovalText(), QStringLiteral("Remove"));
    const bool removing = co_await std::move(asking);
    if (*alive && removing) removeArt();
}

QCoro::Task<void> MetadataEditSession::confirmRemoveBackground() {
    if (!background_) co_return;
    // A new background that is still pending is dropped without a question, and the call ends
    // there, so removing the artist's own one takes a second call.
    if (backgroundPicture_.bytes) {
        revertBackground();
        co_return;
    }
    // backgroundRemovable_ is false until readBackground has finished, so nothing is asked before
    // then.
    if (!backgroundRemovable_ || backgroundPicture_.removed || !services_.ask) co_return;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<bool> asking = services_.ask(
        QStringLiteral("Remove the background?"),
        QStringLiteral("It is taken away when you save. The page then shows the one its source or folder has, if there is one."),
        QStringLiteral("Remove"));
    const bool removing = co_await std::move(asking);
    if (*alive && removing) removeBackground();
}

QCoro::Task<void> MetadataEditSession::readBackground() {
    if (!background_ || !services_.backgrounds) co_return;
    const std::shared_ptr<bool> alive = alive_;
    ArtistBackgrounds* backgrounds = services_.backgrounds;
    CombinedBackend* library = services_.library;
    const ks::Artist artist = *background_;
    std::optional<QUrl> address;
    bool removable = false;
    try {
        address = co_await backgrounds->resolve(artist, *library);
        removable = co_await backgrounds->hasOwn(artist, *library);
        if (!removable && artist.background) removable = co_await backgrounds->canRemove(artist, *library);
    } catch (...) {
        // A failed lookup counts as no background and nothing to remove; backgroundRead_ turns
        // true either way.
        address.reset();
        removable = false;
    }
    if (!*alive) co_return;
    backgroundAddress_ = address;
    backgroundRemovable_ = removable;
    backgroundRead_ = true;
    notify();
}

void MetadataEditSession::setError(std::optional<QString> error) {
    error_ = std::move(error);
    notify();
}

QCoro::Task<bool> MetadataEditSession::save() {
    if (saving_) co_return false;
    EditValues::Collected collected = EditValues::collect(editable_, texts_, target_, book_);
    if (collected.error) {
        setError(collected.error);
        co_return false;
    }
    Pending pending;
    pending.changes = std::move(collected.changes);
    pending.compilation = compilationChanged();
    // The flag travels with the field changes to updateMetadata; pending.compilation is kept
    // beside it so that rebase knows to move compilationInitial_.
    if (pending.compilation) pending.changes[MetadataField::compilation] = ks::MetadataValue(*compilation_);
    pending.rating = ratingChanged();
    pending.art = artChanged();
    pending.background = backgroundChanged();
    if (pending.changes.empty() && !pending.rating && !pending.art && !pending.background) co_return false;

    const std::shared_ptr<bool> alive = alive_;
    const ks::MetadataValues asked = pending.changes;
    const bool mayGoOn = co_await mayJoin(asked);
    if (!*alive || !mayGoOn) co_return false;

    // These are settled before the write, from what the item was. An album closes the editor when
    // its first owner writes tags and the title or album artist changed; an artist does when
    // writesName() holds and the title changed. Any other save, such as a new year on an album,
    // keeps it open.
    const bool retitled = ks::fieldEntry(pending.changes, MetadataField::title) != nullptr;
    const bool renamedAlbum =
        retitled || ks::fieldEntry(pending.changes, MetadataField::albumArtist) != nullptr;
    const QList<ks::MusicBackend*> owners = ownersFor(*services_.library, {target_.id});
    const bool ownerWritesTags = !owners.isEmpty() && owners.first()->writesTags();
    const bool closes = (kind() == ItemKind::album && ownerWritesTags && renamedAlbum) || (writesName() && retitled);

    saving_ = true;
    error_.reset();
    notify();
    // What the announcement needs, taken now: the items changed are announced even when the
    // editor is gone before its save ends.
    const QSet<QString> edited = savedOnSource(pending);
    const auto announce = services_.announce;
    // The exception is held back rather than let through, because announce has to run first: write
    // goes step by step, and the picture may already be stored when the rating fails.
    std::exception_ptr failure;
    try {
        co_await write(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (announce) announce(edited);
    if (!*alive) co_return false;
    if (failure) {
        // rebase is skipped, so each edit stays pending and a second save sends them all again,
        // including steps that went through.
        saving_ = false;
        error_ = QStringLiteral("Save failed: %1").arg(ks::messageOf(failure));
        notify();
        co_return false;
    }
    rebase(pending);
    co_return closes;
}

// Decides whether a rename may go ahead when another artist has the name. It answers true when
// there is nothing to ask: the item is no artist, the title is unchanged or blank, the lookup
// fails, or no other artist is found.
QCoro::Task<bool> MetadataEditSession::mayJoin(ks::MetadataValues changes) {
    if (kind() != ItemKind::artist) co_return true;
    const std::optional<ks::MetadataValue>* title = ks::fieldEntry(changes, MetadataField::title);
    const QString name = title && *title ? EditValues::toText(**title).trimmed() : QString();
    if (name.isEmpty()) co_return true;
    const std::shared_ptr<bool> alive = alive_;
    std::optional<ks::Artist> found;
    try {
        found = co_await services_.library->artistNamed(name, target_.library);
    } catch (...) {
        co_return true;
    }
    if (!*alive || !found || found->id == target_.id) co_return *alive;
    // The match is checked again without regard to case: "north" against a found "North" asks,
    // while a found "North Band" lets the rename through unasked.
    if (found->name.trimmed().toLower() != name.toLower()) co_return true;
    if (!services_.ask) co_return false;
    // Only a made-up artist whose source does not take a title stays separate; in every other case
    // the rename ends in one artist, and the question says so.
    const bool joined = !CombinedBackend::isMadeUpArtist(target_.id) || writesName();
    const QString question = QStringLiteral("%1 is already an artist").arg(found->name);
    const QString text = joined ? QStringLiteral("Their songs and albums will be joined with theirs: from then on they "
                                                 "are one artist.")
                                : QStringLiteral("This artist will be shown by the same name, as an artist of its own: "
                                                 "the source cannot change who its songs are by.");
    const QString primary = joined ? QStringLiteral("Join") : QStringLiteral("Rename");
    const bool pressed = co_await services_.ask(question, text, primary);
    co_return pressed && *alive;
}

bool MetadataEditSession::writesName() const {
    return kind() == ItemKind::artist && CombinedBackend::isMadeUpArtist(target_.id) &&
           services_.library->sourceTakes(target_.id, ItemKind::artist).contains(MetadataField::title);
}

QCoro::Task<void> MetadataEditSession::write(const Pending& pending) {
    // Everything the writes need is copied first: the session may be gone between them.
    CombinedBackend* library = services_.library;
    RatingsStore* ratings = services_.ratings;
    ArtistBackgrounds* backgrounds = services_.backgrounds;
    const EditTarget target = target_;
    const std::optional<std::pair<QString, ks::Library>> artItem = artItem_;
    const ItemKind artKind = kind() == ItemKind::track ? ItemKind::album : kind();
    // A removal goes out as an empty optional in edit.bytes, which sets it apart from a new
    // picture.
    const std::optional<QByteArray> art = art_.removed ? std::nullopt : art_.bytes;
    const std::optional<ks::Artist> background = background_;
    const bool backgroundRemoved = backgroundPicture_.removed;
    const QByteArray newBackground = backgroundPicture_.bytes.value_or(QByteArray());
    const double rating = this->rating();

    // Each step waits for the one before, and a throw skips the rest. The fields come last because
    // a new title can change the item's identity, while the steps here address it by the ids
    // copied above.
    if (pending.art && artItem) {
        ks::ArtworkEdit edit;
        edit.kind = artKind;
        edit.ids = {artItem->first};
        edit.libraryId = artItem->second.id;
        edit.bytes = art;
        co_await library->updateArtwork(edit);
    }
    if (pending.background && background && backgrounds) {
        if (backgroundRemoved) {
            co_await backgrounds->remove(*background, *library);
        } else {
            co_await backgrounds->set(*background, *library, newBackground);
        }
    }
    if (pending.rating && ratings) co_await ratings->set(*library, target.id, rating);
    if (!pending.changes.empty()) {
        // Read from the library again instead of from offered_, as the session may have ended
        // during the awaits above.
        const ks::MetadataFieldSet offered = library->editableFieldsFor(target.id, target.kind);
        const std::optional<ks::MetadataEdit> edit = EditValues::editOf(target, pending.changes, offered);
            if (edit) co_await library->updateMetadata(*edit);
    }
}

QSet<QString> MetadataEditSession::savedOnSource(const Pending& pending) const {
    if (pending.art || pending.rating) return {target_.id};
    ks::MetadataFieldSet fields;
    for (const auto& [field, value] : pending.changes) fields.insert(field);
    // The app:: prefix is needed: the member of the same name hides the free function here.
    const QStringList ids = app::savedOnSource(*services_.library, kind(), {target_.id}, fields);
    return QSet<QString>(ids.begin(), ids.end());
}

void MetadataEditSession::rebase(const Pending& pending) {
    // Created at the first successful save and added to by later ones, so saving the year and then
    // the title leaves both in it; a field saved twice keeps the later value.
    if (!savedChanges_) savedChanges_ = ks::MetadataValues();
    for (const auto& [field, value] : pending.changes) {
        (*savedChanges_)[field] = value;
        // target_ is the base changed() compares with, so it has to take the saved value for the
        // field to count as unchanged. The text is rebuilt from that value too, so both sides
        // agree.
        target_.values[field] = value;
        if (texts_.contains(field)) texts_[field] = EditValues::toText(value);
    }
    // The start values move before the pending ones are reset, since the reset empties the
    // optionals read here. With a start of 3 and a saved 5, ratingInitial_ becomes 5 and rating_
    // empty, so rating() still gives 5.
    if (pending.compilation) compilationInitial_ = *compilation_;
    compilation_.reset();
    if (pending.rating) {
        ratingInitial_ = *rating_;
        target_.rating = ratingInitial_;
    }
    rating_.reset();
    if (pending.art) art_.saved();
    if (pending.background) backgroundPicture_.saved();
    saving_ = false;
    notify();
}

// Goes back to target_, which rebase moves forward, so after a save this restores the last saved
// values and not those the editor opened with.
void MetadataEditSession::revertAll() {
    if (texts_.contains(MetadataField::title)) texts_[MetadataField::title] = startText(MetadataField::title);
    for (MetadataField field : editable_) texts_[field] = startText(field);
    rating_.reset();
    compilation_.reset();
    art_.revert();
    backgroundPicture_.revert();
    error_.reset();
    notify();
}

void MetadataEditSession::readKept() {
    keptShown_ = services_.library->keptFields(target_.id, kind(), target_.albumId);
}

std::optional<QString> MetadataEditSession::albumNote() const {
    if (kind() != ItemKind::track || !changed(MetadataField::album)) return std::nullopt;
    const QList<ks::MusicBackend*> owners = ownersFor(*services_.library, {target_.id});
    if (owners.isEmpty() || !dynamic_cast<PlexBackend*>(owners.first())) return std::nullopt;
    return QStringLiteral("Renames the album this track is on, for every track on it.");
}

bool MetadataEditSession::showsKeptNote(MetadataField field) const {
    if (!keptShown_.contains(field)) return false;
    // The compilation flag is tracked in compilation_, not by a text, so it needs its own test.
    return field == MetadataField::compilation ? !compilationChanged() : !changed(field);
}

QString MetadataEditSession::useLabel() const {
    const QList<ks::MusicBackend*> owners = ownersFor(*services_.library, {target_.id});
    if (owners.isEmpty() || owners.first() == services_.library) return QStringLiteral("Use the sources’");
    return QStringLiteral("Use %1’s").arg(owners.first()->displayName());
}

// The kept value is dropped, the change announced and the item read anew. Only `field` is then
// taken from the fresh copy, which is what leaves the other edits alone.
QCoro::Task<bool> MetadataEditSession::useSource(MetadataField field) {
    CombinedBackend* library = services_.library;
    const auto announce = services_.announce;
    const std::shared_ptr<bool> alive = alive_;
    const EditTarget target = target_;
    const QStringList ids{target.id};
    const QList<MetadataField> fields{field};
    try {
        co_await library->useSource(target.kind, ids, fields);
        // For a track, the album name is also the title of its album, so the value kept there is
        // dropped as well.
        if (target.kind == ItemKind::track && target.albumId && field == MetadataField::album) {
            const QStringList albums{*target.albumId};
            const QList<MetadataField> albumTitle{MetadataField::title};
            co_await library->useSource(ItemKind::album, albums, albumTitle);
        }
    } catch (const std::exception& failure) {
        if (*alive) setError(ks::messageOf(failure));
        co_return false;
    }
    QSet<QString> changed{target.id};
    if (target.albumId) changed.insert(*target.albumId);
    if (announce) announce(changed);

    std::optional<EditTarget> fresh;
    std::optional<QString> failure;
    try {
        fresh = co_await readAgain(target);
    } catch (const std::exception& error) {
        failure = ks::messageOf(error);
    }
    if (!*alive) co_return false;
    if (!fresh) {
        // A track or album that is gone closes the editor; an artist keeps it with its edits.
        if (kind() != ItemKind::artist) co_return true;
        // The drop itself went through, so the kept fields are read again even though the old
        // values stay.
        readKept();
        setError(failure ? QStringLiteral("Could not read the artist again: %1").arg(*failure)
                         : QStringLiteral("The artist could not be read again."));
        co_return false;
    }
    const std::optional<ks::MetadataValue> now = fresh->value(field);
    target_.values[field] = now;
    if (field == MetadataField::compilation) {
        compilationInitial_ = now && std::holds_alternative<bool>(*now) && std::get<bool>(*now);
        compilation_.reset();
    } else if (texts_.contains(field)) {
        texts_[field] = EditValues::toText(now);
    }
    readKept();
    notify();
    co_return false;
}

// `target` is taken by value so that it lives in the coroutine's frame across the awaits. An empty
// result means the item was not found; a failed read throws instead, and useSource turns that into
// its message.
QCoro::Task<std::optional<EditTarget>> MetadataEditSession::readAgain(EditTarget target) {
    CombinedBackend* library = services_.library;
    if (target.kind == ItemKind::track) {
        const QStringList ids{target.id};
        const QList<ks::Track> tracks = co_await library->tracksById(ids);
        if (tracks.isEmpty()) co_return std::nullopt;
        co_return EditTarget::ofTrack(tracks.first());
    }
    if (target.kind == ItemKind::album) {
        const std::optional<ks::Album> album = co_await library->album(target.id);
        if (!album) co_return std::nullopt;
        co_return EditTarget::ofAlbum(*album);
    }
    // An artist is looked for among the artists of its own library by comparing ids, so one that
    // now has another id or library counts as gone.
    const ks::LibraryFilter within = QSet<QString>{target.library.id};
    const QList<ks::Artist> artists = co_await library->artists(within);
    for (const ks::Artist& artist : artists)
        if (artist.id == target.id) co_return EditTarget::ofArtist(artist);
    co_return std::nullopt;
}

void MetadataEditSession::notify() {
    if (onChanged) onChanged();
}

} // namespace app

/*
 * Drives one artwork pick from search to downloaded bytes. A search's signals lead to size
 * requests and to the one change signal from which the dialog rereads everything; choosing an
 * offer and using it starts the download, whose result is stored before the finish signal.
 * Downloads, size requests and the settings write run as detached coroutines that can outlive the
 * model, so each checks a shared life flag after waiting, before it touches a member. Opening the
 * dialog, reading the pick and deleting the model are handled by one static coroutine.
 */
#include "app/ui/info/artwork_picker_model.h"

#include "app/artwork/artwork_finder.h"
#include "app/core/combined/combined_ids.h"
#include "app/state/app_settings.h"
#include "app/ui/settings/settings_readouts.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

namespace app {

ArtworkPickerModel::Finder ArtworkPickerModel::finderOf(ArtworkFinder& finder) {
    QPointer<ArtworkFinder> held = &finder;
    Finder made;
    made.search = [held](std::optional<QString> album, QString artist) {
        return held->search(std::move(album), std::move(artist));
    };
    made.searchBackgrounds = [held](QString artist) { return held->searchBackgrounds(std::move(artist)); };
    made.download = [held](ks::ArtworkCandidate candidate) { return held->download(std::move(candidate)); };
    made.sizeOf = [held](ks::ArtworkCandidate candidate) { return held->sizeOf(std::move(candidate)); };
    // Asked anew at each call, and false once the finder is gone.
    made.spotifyAvailable = [held] { return held && held->spotify().available(); };
    made.userAgent = finder.userAgent();
    return made;
}

QString ArtworkPickerModel::dialogFile() { return QStringLiteral("qrc:/Kestrand/ui/info/ArtworkPickerDialog.qml"); }

QCoro::Task<std::optional<PickedArtwork>> ArtworkPickerModel::show(
    Finder finder, AppSettings& settings, std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show,
    ArtworkPickRequest request) {
    auto* model = new ArtworkPickerModel(std::move(finder), settings, std::move(request));
    // The model has no parent and is handed to QML, so ownership is fixed here to keep the engine
    // from collecting it while this coroutine still needs it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    // The model could be destroyed while the dialog is open; the guarded pointer then turns null
    // and the answer is none.
    const QPointer<ArtworkPickerModel> shown = model;
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}};
    QCoro::Task<QVariant> showing = show(dialogFile(), properties);
    co_await std::move(showing);
    std::optional<PickedArtwork> picked;
    if (shown) {
        // Copied out before the model is scheduled for deletion.
        picked = shown->picked();
        shown->close();
        shown->deleteLater();
    }
    co_return picked;
}

ArtworkPickerModel::ArtworkPickerModel(Finder finder, AppSettings& settings, ArtworkPickRequest request, QObject* parent)
    : QObject(parent), finder_(std::move(finder)), settings_(&settings), request_(std::move(request)),
      artist_(request_.artist), album_(request_.album.value_or(QString())) {
    // The online state, the help text and the background reason are read from the settings at each
    // call, so a settings change only has to be passed on.
    connect(&settings, &AppSettings::changed, this, [this] {
        if (!closed_) Q_EMIT changed();
    });
    if (online()) search();
}

// Suspended coroutines hold their own reference to the flag, so they can still read it after the
// model is gone and leave without touching it.
ArtworkPickerModel::~ArtworkPickerModel() {
    *alive_ = false;
    dropSearch();
}

QString ArtworkPickerModel::title() const {
    return request_.background ? QStringLiteral("Find a background") : QStringLiteral("Find artwork");
}

QString ArtworkPickerModel::subtitle() const {
    // Built from the request rather than the edited fields, which is why the property can be
    // constant.
    if (request_.background) return QStringLiteral("Wide photos of %1").arg(request_.artist);
    if (forAlbum()) return QStringLiteral("Album covers for %1").arg(request_.album.value_or(QString()));
    return QStringLiteral("Photos of %1").arg(request_.artist);
}

bool ArtworkPickerModel::online() const { return settings_ && settings_->findArtworkOnline(); }

QString ArtworkPickerModel::offHelp() const {
    const bool spotify = settings_ && settings_->findArtworkOnSpotify() && finder_.spotifyAvailable && finder_.spotifyAvailable();
    return findArtworkOnlineHelp(spotify);
}

QString ArtworkPickerModel::backgroundReason() const {
    if (!request_.background) return {};
    // The missing browser is named first, since turning the setting on would not help without one.
    if (!finder_.spotifyAvailable || !finder_.spotifyAvailable())
        return QStringLiteral("Backgrounds are searched for on Spotify, which needs Chrome, Edge, Brave or Chromium installed.");
    if (!settings_ || !settings_->findArtworkOnSpotify())
        return QStringLiteral("Backgrounds are searched for on Spotify, and Search Spotify too is off. Turn it on in "
                              "Settings, Library, Artwork to look for one.");
    return {};
}

void ArtworkPickerModel::setArtist(const QString& text) {
    // Unchanged text emits nothing, so a field bound both ways does not loop. Typing alone starts
    // no search.
    if (closed_ || text == artist_) return;
    artist_ = text;
    Q_EMIT changed();
}

void ArtworkPickerModel::setAlbum(const QString& text) {
    if (closed_ || text == album_) return;
    album_ = text;
    Q_EMIT changed();
}

bool ArtworkPickerModel::canSearch() const {
    // Blanks count as empty: an artist of two spaces cannot be searched, and an album search needs
    // both fields filled.
    if (artist_.trimmed().isEmpty()) return false;
    return !forAlbum() || !album_.trimmed().isEmpty();
}

QVariantList ArtworkPickerModel::tiles() const {
    QVariantList rows;
    if (!search_) return rows;
    for (const ks::ArtworkCandidate& candidate : search_->found()) {
        // A size still being asked for shows "…", a known one reads like "600 × 400", and one that
        // came back invalid leaves the text empty.
        const auto size = sizes_.constFind(candidate.uri.toString());
        QString sizeText = QStringLiteral("…");
        if (size != sizes_.constEnd() && size->has_value())
            sizeText = (*size)->isValid() ? QStringLiteral("%1 × %2").arg((*size)->width()).arg((*size)->height()) : QString();
        QStringList spoken{candidate.provider};
        if (candidate.caption && !candidate.caption->isEmpty()) spoken.append(*candidate.caption);
        // An empty provider is dropped so the spoken text does not begin with a stray comma.
        spoken.removeAll(QString());
        rows.append(QVariantMap{
            {QStringLiteral("provider"), candidate.provider},
            {QStringLiteral("thumb"), candidate.thumbUri},
            {QStringLiteral("detail"), candidate.caption.value_or(QString())},
            {QStringLiteral("credit"), candidate.credit.value_or(QString())},
            {QStringLiteral("size"), sizeText},
            {QStringLiteral("chosen"), chosenCandidate_ && *chosenCandidate_ == candidate},
            {QStringLiteral("accessible"), spoken.join(QStringLiteral(", "))},
        });
    }
    return rows;
}

QString ArtworkPickerModel::searchingNames() const {
    return search_ ? search_->searching().join(QStringLiteral(" · ")) : QString();
}

QString ArtworkPickerModel::message() const {
    // Any offer found silences the message, even if the search was stopped or some sources failed.
    // Otherwise an error comes before a stop, and a stop before the list of failed sources.
    if (!search_ || !search_->done() || !search_->found().isEmpty()) return {};
    if (const std::optional<ArtworkSearchError> error = search_->error()) return ks::messageOf(*error);
    if (search_->stopped()) return QStringLiteral("Stopped before anything was found for “%1”.").arg(label_);
    const QStringList failed = search_->failed();
    if (failed.isEmpty())
        return QStringLiteral("Nothing found for “%1”. Check the spelling, or try a shorter name.").arg(label_);
    return QStringLiteral("Nothing found for “%1”. %2 could not be searched.").arg(label_, andList(failed));
}

bool ArtworkPickerModel::offersRetry() const {
    // A complete search that simply found nothing offers no retry, since nothing in it failed or
    // was cut short.
    if (message().isEmpty()) return false;
    return search_->error() || search_->stopped() || !search_->failed().isEmpty();
}

QString ArtworkPickerModel::footerText() const {
    // A failed download takes the place of the credit line until the next attempt or search clears
    // it.
    if (downloadError_) return *downloadError_;
    if (chosenCandidate_ && chosenCandidate_->credit && !chosenCandidate_->credit->isEmpty())
        return QStringLiteral("%1. Credit the author if you share it.").arg(*chosenCandidate_->credit);
    return {};
}

QString ArtworkPickerModel::useLabel() const {
    return downloading_ ? QStringLiteral("Downloading…") : QStringLiteral("Use this image");
}

void ArtworkPickerModel::search() {
    if (closed_ || !canSearch() || !backgroundReason().isEmpty()) return;
    const QString artist = artist_.trimmed();
    const std::optional<QString> album = forAlbum() ? std::optional<QString>(album_.trimmed()) : std::nullopt;
    // The old search is let go before the new one starts, so its late signals cannot reach this
    // model.
    dropSearch();
    // Kept apart from the fields, so messages go on naming what was searched while the user types.
    // Artist "A" with album "B" gives "A · B".
    label_ = album ? artist + QStringLiteral(" · ") + *album : artist;
    search_ = request_.background ? finder_.searchBackgrounds(artist) : finder_.search(album, artist);
    if (search_) {
        const auto follow = [this] {
            if (closed_) return;
            askSizes();
            Q_EMIT changed();
        };
        connect(search_.get(), &ArtworkSearch::changed, this, follow);
        // The end is shown even when a search tells it without a change.
        connect(search_.get(), &ArtworkSearch::finished, this, follow);
    }
    chosenCandidate_.reset();
    downloadError_.reset();
    // Offers that are already there when the search is returned came before the connections, so
    // their sizes are asked for here.
    askSizes();
    Q_EMIT changed();
}

void ArtworkPickerModel::stop() {
    if (closed_ || !running()) return;
    // The stopped search is kept, so offers found so far stay visible and can still be chosen.
    search_->stop();
    Q_EMIT changed();
}

void ArtworkPickerModel::choose(int index) {
    // The choice is frozen during a download, so the marked tile stays the one being fetched.
    if (closed_ || downloading_ || !search_) return;
    const ArtworkCandidates found = search_->found();
    if (index < 0 || index >= found.size()) return;
    // The offer itself is kept, not its index, so later arrivals cannot shift the choice; tiles
    // find it again by equality.
    chosenCandidate_ = found.at(index);
    Q_EMIT changed();
}

void ArtworkPickerModel::use() {
    if (!canUse()) return;
    // Set before the coroutine starts, so a second call is turned away by the check above.
    downloading_ = true;
    downloadError_.reset();
    Q_EMIT changed();
    ks::runDetached(downloading(*chosenCandidate_), QStringLiteral("artwork not downloaded: "));
}

// Takes the offer by value: a new search may clear the choice meanwhile, yet the bytes stay paired
// with the offer they came from.
QCoro::Task<void> ArtworkPickerModel::downloading(ks::ArtworkCandidate candidate) {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    try {
        QCoro::Task<QByteArray> fetching = finder_.download(candidate);
        bytes = co_await std::move(fetching);
    } catch (const ArtworkSearchError& error) {
        failure = ks::messageOf(error);
    } catch (const std::exception& error) {
        failure = QStringLiteral("The image could not be downloaded: %1").arg(ks::messageOf(error));
    }
    // The flag must be tested first, because reading the closed state of a destroyed model would
    // be invalid.
    if (!*alive || closed_) co_return;
    downloading_ = false;
    if (bytes) {
        // Stored before the finish signal, as the dialog closing on it leads straight to the pick
        // being read.
        picked_ = PickedArtwork{std::move(*bytes), std::move(candidate)};
        Q_EMIT changed();
        Q_EMIT finished();
        co_return;
    }
    downloadError_ = failure;
    Q_EMIT changed();
}

void ArtworkPickerModel::turnOn() {
    if (closed_ || !settings_) return;
    ks::runDetached(turningOn(), QStringLiteral("online artwork not turned on: "));
}

QCoro::Task<void> ArtworkPickerModel::turningOn() {
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<void> saving = settings_->setFindArtworkOnline(true);
    co_await std::move(saving);
    if (!*alive || closed_) co_return;
    // Runs only after the setting is saved, and still does nothing if a needed field is blank or a
    // background cannot be searched for.
    search();
}

void ArtworkPickerModel::close() {
    // May be called more than once, by the dialog and again when showing ends; later calls do
    // nothing.
    if (closed_) return;
    closed_ = true;
    dropSearch();
}

void ArtworkPickerModel::dropSearch() {
    if (!search_) return;
    // Disconnected before stopping, so signals raised by the stop do not run the handler on a
    // search being dropped.
    search_->disconnect(this);
    search_->stop();
    // The finder's running parts may still hold the search's stop; the search itself goes later.
    search_.release()->deleteLater();
}

void ArtworkPickerModel::askSizes() {
    if (!search_ || !finder_.sizeOf) return;
    for (const ks::ArtworkCandidate& candidate : search_->found()) {
        const QString key = candidate.uri.toString();
        if (sizes_.contains(key)) continue;
        // The placeholder goes in before the request starts: each change signal comes back here,
        // and without it the same offer would be asked for again. Entries outlive a search, so a
        // repeated offer reuses its size.
        sizes_.insert(key, std::nullopt);
        ks::runDetached(sizing(candidate), QStringLiteral("artwork size not read: "));
    }
}

QCoro::Task<void> ArtworkPickerModel::sizing(ks::ArtworkCandidate candidate) {
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::optional<QSize>> asking = finder_.sizeOf(candidate);
    const std::optional<QSize> size = co_await std::move(asking);
    if (!*alive || closed_) co_return;
    // An unanswered size is stored as an invalid one, which ends the waiting mark and prevents
    // another request.
    sizes_.insert(candidate.uri.toString(), size.value_or(QSize()));
    Q_EMIT changed();
}

} // namespace app

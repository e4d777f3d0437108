/*
 * Lets the user correct which release an album is matched to: it searches for matches, holds the
 * picked row and asks the library's backend to apply it. show() owns the whole course: it makes
 * the model, starts begin(), waits for the dialog to close, then reads the outcome and lets the
 * model go. begin() and search() both end in searchOnce(), and apply() runs applyChosen(). Each
 * coroutine copies the shared alive_ flag before it waits and tests it after, since the model may
 * be destroyed in between.
 */
#include "app/ui/info/fix_match_model.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <QPointer>
#include <QQmlEngine>

namespace app {

namespace {

// The trimmed text, or none when nothing is left: " Blue " gives "Blue", and three spaces give
// none, so a blank field reaches albumMatches() as no text instead of an empty one.
std::optional<QString> unlessBlank(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// The two fields start from the member album_, not from the parameter, which has been moved from
// by then. This relies on album_ being declared before title_ and artist_, as members are
// initialized in that order.
FixMatchModel::FixMatchModel(Services services, ks::Album album, QObject* parent)
    : QObject(parent), services_(std::move(services)), album_(std::move(album)), title_(album_.title),
      artist_(album_.artistName) {}

// Coroutines still waiting hold their own share of this flag, so they can read it after the model
// is gone and stop before they touch a member.
FixMatchModel::~FixMatchModel() { *alive_ = false; }

QString FixMatchModel::dialogFile() { return QStringLiteral("qrc:/Kestrand/ui/info/FixMatchDialog.qml"); }

QString FixMatchModel::noMatches() {
    return QStringLiteral("Plex found no albums for that title and artist. Try a shorter title, or another artist.");
}

QCoro::Task<bool> FixMatchModel::show(Services services, std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show,
                                      ks::Album album) {
    // Both the getter and the backend it returns are tested, since either may be empty.
    if (!services.library || !services.library() || !show) co_return false;
    // Copied before services is moved into the model, and needed after the model has been given
    // up.
    const std::function<void(const QString&)> tell = services.tell;
    auto* model = new FixMatchModel(std::move(services), std::move(album));
    // The model has no parent, and an object handed to QML without one could be claimed by the
    // engine's garbage collector. C++ keeps it until the deleteLater() below.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    const QPointer<FixMatchModel> shown = model;
    ks::runDetached(model->begin(), QStringLiteral("fix match not begun: "));
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}};
    QCoro::Task<QVariant> showing = show(dialogFile(), properties);
    co_await std::move(showing);
    // The wait lasts as long as the dialog is open, so the model is looked up again through the
    // QPointer before it is read.
    if (!shown) co_return false;
    const Applied applied = shown->applied();
    const QString notYet = shown->notYetText();
    shown->deleteLater();
    if (applied == Applied::notYet && tell) tell(notYet);
    // A match that was taken but has not moved the album yet counts as applied too.
    co_return applied != Applied::none;
}

QString FixMatchModel::rowTitle(const ks::AlbumMatch& match) {
    return match.name.isEmpty() ? QStringLiteral("(untitled)") : match.name;
}

// Artist and year, each left out when missing: "Nina · 1999", "1999" or an empty text.
QString FixMatchModel::rowDetail(const ks::AlbumMatch& match) {
    QStringList parts;
    if (!match.artist.isEmpty()) parts.append(match.artist);
    if (match.year) parts.append(QString::number(*match.year));
    return parts.join(QStringLiteral(" · "));
}

QString FixMatchModel::rowScore(const ks::AlbumMatch& match) {
    return match.score ? QStringLiteral("%1% match").arg(*match.score) : QString();
}

QString FixMatchModel::sourceName() const {
    CombinedBackend* combined = services_.library ? services_.library() : nullptr;
    const ks::MusicBackend* owner = combined ? combined->ownerOf(album_.id) : nullptr;
    return owner ? owner->displayName() : QString();
}

QString FixMatchModel::explanation() const {
    return QStringLiteral("%1 files %2 under the artist of the match you pick, and takes its title, year and cover from "
                          "it. Plexamp and other apps show the same.")
        .arg(sourceName(), album_.name());
}

// album_ is the album as it was when the dialog opened, so the artist named here is the one it had
// before the match. The three-argument arg() fills all places in one pass, so a name that itself
// contains "%3" stays as it is.
QString FixMatchModel::notYetText() const {
    return QStringLiteral("%1 took the match, but %2 is still under %3. It may still be reading the album: look again in a "
                          "minute.")
        .arg(sourceName(), album_.name(), album_.artistName);
}

void FixMatchModel::setTitle(const QString& title) {
    // An unchanged text sends no signal, which keeps a two-way binding from going round. A changed
    // one starts no search: the next searchOnce() reads it.
    if (title == title_) return;
    title_ = title;
    Q_EMIT fieldsChanged();
}

void FixMatchModel::setArtist(const QString& artist) {
    if (artist == artist_) return;
    artist_ = artist;
    Q_EMIT fieldsChanged();
}

// The order matters: a new search leaves the previous matches_ in place, so searching_ has to be
// tested first. It starts out true, so the dialog shows a search even while begin() is still
// listing tracks.
QString FixMatchModel::results() const {
    if (searching_) return QStringLiteral("searching");
    if (searchError_) return QStringLiteral("failed");
    if (!matches_ || matches_->isEmpty()) return QStringLiteral("empty");
    return QStringLiteral("list");
}

QVariantList FixMatchModel::rows() const {
    QVariantList rows;
    if (!matches_) return rows;
    for (const ks::AlbumMatch& match : *matches_)
        rows.append(QVariantMap{{QStringLiteral("title"), rowTitle(match)},
                                {QStringLiteral("detail"), rowDetail(match)},
                                {QStringLiteral("score"), rowScore(match)}});
    return rows;
}

// Picks a better artist to search by, then runs the first search. If all named tracks share one
// artist, that name replaces the album's: tracks by "Nina", "Nina" and "" give "Nina", while
// "Nina" and "Otis" leave the field alone. A failed listing does not stop the search.
QCoro::Task<void> FixMatchModel::begin() {
    const std::shared_ptr<bool> alive = alive_;
    CombinedBackend* combined = services_.library ? services_.library() : nullptr;
    if (combined) {
        try {
            QCoro::Task<QList<ks::Track>> listing = combined->tracksForAlbum(album_.id);
            const QList<ks::Track> tracks = co_await std::move(listing);
            if (!*alive) co_return;
            QStringList names;
            for (const ks::Track& track : tracks) {
                const QString name = track.artistName.trimmed();
                if (!name.isEmpty() && !names.contains(name)) names.append(name);
            }
            if (names.size() == 1) setArtist(names.first());
        } catch (...) {
            // The Artist field keeps the album's artist.
        }
    }
    // Reached after a failed listing as well, where the model may also have gone during the wait.
    if (!*alive) co_return;
    QCoro::Task<void> searching = searchOnce();
    co_await std::move(searching);
}

void FixMatchModel::search() {
    if (applying_) return;
    ks::runDetached(searchOnce(), QStringLiteral("fix match search failed: "));
}

QCoro::Task<void> FixMatchModel::searchOnce() {
    const std::shared_ptr<bool> alive = alive_;
    searching_ = true;
    searchError_.reset();
    // The choice is a row number of the old list and means nothing in the next one.
    chosen_ = -1;
    Q_EMIT changed();
    CombinedBackend* combined = services_.library ? services_.library() : nullptr;
    try {
        // Thrown inside the try so that a missing library is shown like any other failed search.
        if (!combined) throw ks::Error(QStringLiteral("No library is open."));
        QCoro::Task<QList<ks::AlbumMatch>> asking = combined->albumMatches(album_.id, unlessBlank(title_), unlessBlank(artist_));
        QList<ks::AlbumMatch> found = co_await std::move(asking);
        if (!*alive) co_return;
        matches_ = std::move(found);
    } catch (...) {
        if (!*alive) co_return;
        matches_.reset();
        searchError_ = ks::messageOf(std::current_exception());
    }
    searching_ = false;
    Q_EMIT changed();
}

void FixMatchModel::choose(int row) {
    if (applying_ || !matches_ || row < 0 || row >= matches_->size() || row == chosen_) return;
    chosen_ = row;
    Q_EMIT changed();
}

void FixMatchModel::apply() {
    if (!canApply()) return;
    ks::runDetached(applyChosen(), QStringLiteral("match not fixed: "));
}

QCoro::Task<void> FixMatchModel::applyChosen() {
    if (!canApply() || !matches_) co_return;
    const std::shared_ptr<bool> alive = alive_;
    // Copied out of the model because it must still be callable after the model has been
    // destroyed.
    const std::function<void()> reloadAll = services_.reloadAll;
    applying_ = true;
    applyError_.reset();
    Q_EMIT changed();
    CombinedBackend* combined = services_.library ? services_.library() : nullptr;
    // A copy, so the match does not depend on matches_ while the backend works.
    const ks::AlbumMatch match = matches_->at(chosen_);
    try {
        if (!combined) throw ks::Error(QStringLiteral("No library is open."));
        QCoro::Task<bool> fixing = combined->fixAlbumMatch(album_.id, match);
        const bool moved = co_await std::move(fixing);
        // Runs before the alive test: the source may have changed the album even if the dialog was
        // closed meanwhile, so the views reload either way.
        if (reloadAll) reloadAll();
        if (!*alive) co_return;
        applying_ = false;
        // Set before finished() closes the dialog, because show() reads applied() as soon as its
        // wait ends.
        applied_ = moved ? Applied::moved : Applied::notYet;
        Q_EMIT changed();
        Q_EMIT finished();
    } catch (...) {
        // A failed call may still have changed something at the source, so the views reload here
        // too.
        if (reloadAll) reloadAll();
        if (!*alive) co_return;
        applying_ = false;
        applyError_ = ks::messageOf(std::current_exception());
        Q_EMIT changed();
    }
}

} // namespace app

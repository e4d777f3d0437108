/*
 * Holds the full list behind a recent albums row, either the added or the played one, and offers
 * it to QML with a state, an error text and something to play. A read starts once both the pages
 * and the kind are set, and again when the selection, library version or kind changes. Each read
 * carries a run number, so that only the newest one stores its answer. The answer then renews the
 * play target and is announced with resultChanged.
 */
#include "app/ui/library/home/recent_albums_page.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/ui/fx/controls/fx_error_text.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/album/album_tracks.h"
#include "app/ui/library/common/library_pages.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <QQmlEngine>

namespace app {

QString toString(RecentKind kind) {
    return kind == RecentKind::added ? QStringLiteral("RecentKind.added") : QStringLiteral("RecentKind.played");
}

std::optional<RecentKind> recentKindFrom(const QString& text) {
    // Accepts the long form from toString() as well as the short one: the prefix "RecentKind." has
    // 11 characters, so "RecentKind.played" becomes "played".
    const QString name = text.startsWith(QLatin1String("RecentKind.")) ? text.mid(11) : text;
    if (name == QLatin1String("added")) return RecentKind::added;
    if (name == QLatin1String("played")) return RecentKind::played;
    return std::nullopt;
}

RecentAlbumsPage::RecentAlbumsPage(QObject* parent) : QObject(parent) {}

RecentAlbumsPage::~RecentAlbumsPage() = default;

QVariantMap RecentAlbumsPage::pageFor(RecentKind kind) {
    return {{QStringLiteral("type"), QStringLiteral("RecentAlbumsScreen")},
            {QStringLiteral("title"), titleOf(kind)},
            {QStringLiteral("properties"),
             QVariantMap{{QStringLiteral("kind"), kind == RecentKind::added ? QStringLiteral("added") : QStringLiteral("played")}}}};
}

QString RecentAlbumsPage::titleOf(RecentKind kind) {
    return kind == RecentKind::added ? QStringLiteral("Recently added") : QStringLiteral("Recently played");
}

QString RecentAlbumsPage::emptyTextOf(RecentKind kind) {
    return kind == RecentKind::added ? QStringLiteral("Nothing added yet") : QStringLiteral("Nothing played yet");
}

LibraryPages* RecentAlbumsPage::pages() const { return pages_; }

void RecentAlbumsPage::setPages(LibraryPages* pages) {
    if (pages == pages_) return;
    if (pages_) disconnect(pages_, nullptr, this, nullptr);
    pages_ = pages;
    if (pages_) {
        const LibraryPages::Stores& stores = pages_->stores();
        if (stores.filter) connect(stores.filter, &LibraryFilter::changed, this, &RecentAlbumsPage::runIfInputsChanged);
        if (stores.app) connect(stores.app, &AppState::changed, this, &RecentAlbumsPage::runIfInputsChanged);
    }
    Q_EMIT pagesChanged();
    // Before a kind is set the page waits, since a read now could be for the wrong list.
    // setKindName() starts it later, so the two properties may be set in either order.
    if (kindSet_) runIfInputsChanged();
}

QString RecentAlbumsPage::kindName() const { return kind_ == RecentKind::added ? QStringLiteral("added") : QStringLiteral("played"); }

void RecentAlbumsPage::setKindName(const QString& name) {
    const RecentKind kind = recentKindFrom(name).value_or(RecentKind::added);
    // The first call must go on even if the name matches the value kind_ already holds, because
    // nothing has been read until then.
    const bool first = !kindSet_;
    kindSet_ = true;
    if (kind == kind_ && !first) return;
    kind_ = kind;
    // Selection and version may be unchanged, so without this the check in runIfInputsChanged()
    // would skip the read for the new kind.
    ran_ = false;
    Q_EMIT kindChanged();
    runIfInputsChanged();
}

void RecentAlbumsPage::runIfInputsChanged() {
    if (!pages_ || !pages_->library()) return;
    const ks::LibraryFilter selection = pages_->selection();
    const qint64 version = pages_->libraryVersion();
    // The store signals also fire for changes that do not matter here. The inputs are noted when a
    // read starts, not when it ends, so a second signal during the read starts no other one.
    if (ran_ && selection == ranWith_ && version == ranAt_) return;
    ran_ = true;
    ranWith_ = selection;
    ranAt_ = version;
    ks::runDetached(read(selection, ++run_), QStringLiteral("recent albums failed: "));
}

QCoro::Task<void> RecentAlbumsPage::read(ks::LibraryFilter selection, quint64 run) {
    // Everything needed from the page is copied before the first wait, because the page may be
    // deleted while the read is waiting.
    QPointer<RecentAlbumsPage> self = this;
    QPointer<CombinedBackend> library = pages_->library();
    const QSet<QString> books = pages_->bookLibraries();
    const RecentKind kind = kind_;
    QList<ks::Album> albums;
    std::exception_ptr failure;
    try {
        AlbumLoad load = [library, kind](ks::LibraryFilter ids) -> QCoro::Task<QList<ks::Album>> {
            if (!library) throw ks::Error(QStringLiteral("The library is not connected."));
            return kind == RecentKind::added ? library->recentlyAdded(queryLimit, ids)
                                             : library->recentlyPlayed(ids, queryLimit);
        };
        QCoro::Task<QList<ks::Album>> reading = musicAlbumsOf(std::move(load), selection, library->libraries(), books);
        albums = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A page that has gone, or a newer read, leaves this answer unseen.
    if (!self || run != run_) co_return;
    answered_ = true;
    failure_ = failure;
    // After a failure the previous list stays in albums_, while state() reports "error".
    if (!failure) albums_ = std::move(albums);
    makeTarget();
    Q_EMIT resultChanged();
}

void RecentAlbumsPage::makeTarget() {
    // A failed read leaves nothing to play. Otherwise the target is built anew, because its loader
    // holds the album ids of one particular answer.
    if (!pages_ || failure_) {
        target_.reset();
        return;
    }
    target_ = std::make_unique<PlayTarget>(pages_->context(), playLoader(), title());
    QQmlEngine::setObjectOwnership(target_.get(), QQmlEngine::CppOwnership);
}

TrackLoader RecentAlbumsPage::playLoader() const {
    QPointer<CombinedBackend> library = pages_ ? pages_->library() : nullptr;
    // The ids are taken now and the tracks are loaded when the loader is called, so the tracks of
    // these albums are not read just to show the page.
    const QStringList ids = firstAlbumIds(albums_, playLimit);
    return [library, ids]() -> QCoro::Task<QList<ks::Track>> {
        if (!library) throw ks::Error(QStringLiteral("The library is not connected."));
        return tracksOfAlbums(*library, ids);
    };
}

QString RecentAlbumsPage::state() const {
    // Applies until the first answer. During later reads the page keeps the state and list of the
    // previous one.
    if (!answered_) return QStringLiteral("loading");
    return failure_ ? QStringLiteral("error") : QStringLiteral("ready");
}

QVariant RecentAlbumsPage::error() const {
    if (!failure_) return {};
    const FxErrorText text = FxErrorText::of(failure_);
    return QVariantMap{{QStringLiteral("title"), text.title}, {QStringLiteral("hint"), text.hint}};
}

QVariantList RecentAlbumsPage::albums() const {
    QVariantList out;
    out.reserve(albums_.size());
    for (const ks::Album& album : albums_) out.append(albumMap(album));
    return out;
}

// The number of albums, shown only when ready, so a list kept from before a failure is not
// counted.
QString RecentAlbumsPage::subtitle() const { return state() == QLatin1String("ready") ? QString::number(albums_.size()) : QString(); }

} // namespace app

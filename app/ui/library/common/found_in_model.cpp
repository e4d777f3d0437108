/*
 * Builds the rows and the progress text of the "Found in" dialog from the playlists store. The
 * constructor and each change of the store or the library filter run the same full rebuild, which
 * replaces the rows and then emits one changed signal, so the view reads rows, progress and empty
 * text that belong together. A chosen row goes back to the caller through the open callback.
 */
#include "app/ui/library/common/found_in_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "ks_core/base/count_text.h"

#include <QVariantMap>

namespace app {

FoundInModel::FoundInModel(CombinedBackend* library, PlaylistsStore* store, LibraryFilter* filter, QString title,
                           QSet<QString> trackIds, std::optional<QString> albumId, Open open, QObject* parent)
    : QObject(parent), library_(library), store_(store), filter_(filter), title_(std::move(title)),
      trackIds_(std::move(trackIds)), albumId_(std::move(albumId)), open_(std::move(open)) {
    if (store_) connect(store_, &PlaylistsStore::changed, this, &FoundInModel::rebuild);
    if (filter_) connect(filter_, &LibraryFilter::changed, this, &FoundInModel::rebuild);
    rebuild();
}

void FoundInModel::rebuild() {
    rows_.clear();
    // Without a store, also when it was destroyed later, the search counts as finished: no rows,
    // no progress, and emptyText gives its sentence.
    if (!store_) {
        looking_ = false;
        progress_.clear();
        Q_EMIT changed();
        return;
    }
    // Stays none without a filter or without a selection, which stands for every library; an empty
    // set would instead mean that no library is chosen.
    std::optional<QSet<QString>> selected;
    if (filter_)
        if (const std::optional<TextSet> chosen = filter_->selected())
            selected = QSet<QString>(chosen->items().begin(), chosen->items().end());
    for (const auto& [playlist, count] : store_->holding(albumId_, trackIds_)) {
        if (!store_->isVisible(playlist.id, selected)) continue;
        FoundInRow row;
        row.playlist = playlist;
        if (library_ && playlist.thumb)
            if (const std::optional<QUrl> picture = library_->imageUri(*playlist.thumb, 64)) row.picture = picture->toString();
        const QString tracks = ks::countText(playlist.trackCount, QStringLiteral("track"), QStringLiteral("tracks"));
        // For an album, a count of 3 in a playlist of 12 tracks gives "3 of its 12 tracks"; for
        // single tracks the row says "12 tracks".
        row.detail = albumId_ ? QStringLiteral("%1 of its ").arg(count) + tracks : tracks;
        rows_.append(row);
    }
    const int unlearned = store_->unlearned();
    looking_ = !store_->isLoaded() || unlearned > 0;
    if (!looking_) progress_.clear();
    else if (!store_->isLoaded()) progress_ = QStringLiteral("Loading playlists");
    else {
        const qsizetype all = store_->visible().size();
        // With 10 visible playlists and 4 unlearned ones this reads "6 of 10 playlists looked
        // through".
        progress_ = QStringLiteral("%1 of %2 playlists looked through").arg(all - unlearned).arg(all);
    }
    Q_EMIT changed();
}

QVariantList FoundInModel::rowsForView() const {
    QVariantList list;
    list.reserve(rows_.size());
    for (const FoundInRow& row : rows_)
        list.append(QVariantMap{{QStringLiteral("name"), row.playlist.title},
                                {QStringLiteral("picture"), row.picture},
                                {QStringLiteral("detail"), row.detail}});
    return list;
}

QString FoundInModel::emptyText() const {
    if (looking_ || !rows_.isEmpty()) return {};
    return albumId_ ? QStringLiteral("No playlist has a track of this album.") : QStringLiteral("No playlist has this track.");
}

void FoundInModel::choose(int index) {
    if (index < 0 || index >= rows_.size() || !open_) return;
    std::optional<QSet<QString>> ids;
    // An empty set is passed on as none, so the receiver can tell "nothing to select" from a
    // selection.
    if (!trackIds_.isEmpty()) ids = trackIds_;
    open_(rows_[index].playlist, ids);
}

} // namespace app

/*
 * Answers a view's questions about a list of artists by role, working each value out when data()
 * is asked for it. show() swaps in a whole new list through a model reset, while a change in the
 * followed store only marks the off flag of the rows already there as stale. The backend and the
 * store are held through QPointers, so either may be destroyed before the model.
 */
#include "app/ui/library/listings/artist_rows_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/models/record_maps.h"

namespace app {

ArtistRowsModel::ArtistRowsModel(QObject* parent) : QAbstractListModel(parent) {}

void ArtistRowsModel::follow(TurnedOff* turnedOff) {
    // Dropping the old connections first means a repeated call never leaves two, and null simply
    // stops the following.
    if (turnedOff_) disconnect(turnedOff_, nullptr, this, nullptr);
    turnedOff_ = turnedOff;
    if (!turnedOff_) return;
    connect(turnedOff_, &TurnedOff::changed, this, [this] {
        // With 3 artists this covers rows 0 to 2; an empty list would give a last row of -1.
        if (!artists_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(artists_.size()) - 1), {offRole});
    });
}

void ArtistRowsModel::show(QList<ks::Artist> artists, CombinedBackend* library) {
    // Compared before the old list is replaced: a new list of equal length resets the rows but
    // sends no countChanged.
    const bool counted = artists.size() != artists_.size();
    beginResetModel();
    artists_ = std::move(artists);
    library_ = library;
    endResetModel();
    if (counted) Q_EMIT countChanged();
}

bool ArtistRowsModel::isOff(const ks::Artist& artist) const {
    return turnedOff_ && turnedOff_->isOff(ks::ItemKind::artist, artist.id);
}

int ArtistRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(artists_.size()); }

QVariant ArtistRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= artists_.size()) return {};
    const ks::Artist& artist = artists_[index.row()];
    // Without a library, a thumb or an address the picture is an empty string.
    const auto picture = [&](int size) -> QString {
        if (!library_ || !artist.thumb) return {};
        const std::optional<QUrl> address = library_->imageUri(*artist.thumb, size);
        return address ? address->toString() : QString();
    };
    switch (role) {
    case recordRole: return artistMap(artist);
    case nameRole: return artist.name;
    case cardPictureRole: return picture(400);
    case rowPictureRole: return picture(80);
    case libraryNameRole: return artist.library.name;
    case libraryColourRole: return libraryColor(library_, artist.library);
    case offRole: return isOff(artist);
    default: return {};
    }
}

QHash<int, QByteArray> ArtistRowsModel::roleNames() const {
    return {{recordRole, "modelData"},         {nameRole, "name"},
            {cardPictureRole, "cardPicture"},   {rowPictureRole, "rowPicture"},
            {libraryNameRole, "libraryName"},   {libraryColourRole, "libraryColour"},
            {offRole, "artistOff"}};
}

} // namespace app

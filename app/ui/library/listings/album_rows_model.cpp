/*
 * Serves a list of albums to QML views, keeping both the list as given and the list as ordered for
 * display. show() replaces the albums and sortOwn() changes the order; both sort again from the
 * given list inside a model reset. Cell texts, pictures and record maps are worked out in data()
 * on request.
 */
#include "app/ui/library/listings/album_rows_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/album_ordering.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/models/record_maps.h"

#include <chrono>

namespace app {

AlbumRowsModel::AlbumRowsModel(QObject* parent) : QAbstractListModel(parent) {}

void AlbumRowsModel::show(QList<ks::Album> albums, CombinedBackend* library) {
    // Compared before albums_ is replaced; afterwards the old size is gone.
    const bool counted = albums.size() != albums_.size();
    beginResetModel();
    given_ = std::move(albums);
    // A sort chosen by a heading click stays in force for the new albums. Sorting a copy leaves
    // given_ in the page's order for the next sort to start from.
    albums_ = sortAlbums(given_, ownSort_);
    library_ = library;
    endResetModel();
    if (counted) Q_EMIT countChanged();
}

void AlbumRowsModel::sortOwn(const QString& column) {
    const std::optional<AlbumColumn> clicked = enumFromString<AlbumColumn>(column);
    // An unknown column name changes nothing.
    if (!clicked) return;
    // The first click has no sort to step from, so it takes the column's starting direction; later
    // clicks let the present sort decide what follows.
    ownSort_ = ownSort_ ? ownSort_->next(*clicked) : AlbumSort::startingWith(*clicked);
    beginResetModel();
    albums_ = sortAlbums(given_, ownSort_);
    endResetModel();
    Q_EMIT ownSortChanged();
}

QVariantMap AlbumRowsModel::recordAt(int row) const {
    return row >= 0 && row < albums_.size() ? albumMap(albums_[row]) : QVariantMap();
}

int AlbumRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(albums_.size()); }

QString AlbumRowsModel::yearText(const ks::Album& album) {
    // A missing year and a year of 0 or less both give an empty cell.
    return album.year && *album.year >= 1 ? QString::number(*album.year) : QString();
}

QString AlbumRowsModel::addedText(const ks::Album& album) {
    if (!album.added) return {};
    // Rounding down, not towards zero, puts an hour before midnight on 1 January 1970 on
    // 1969-12-31. No time zone conversion is applied.
    const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(*album.added)};
    // Month and day are padded to two digits, so 9 March 2024 gives 2024-03-09.
    return QStringLiteral("%1-%2-%3")
        .arg(int(day.year()))
        .arg(unsigned(day.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(day.day()), 2, 10, QLatin1Char('0'));
}

QVariant AlbumRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= albums_.size()) return {};
    const ks::Album& album = albums_[index.row()];
    switch (role) {
    case recordRole: return albumMap(album);
    case titleRole: return album.name();
    case yearRole: return yearText(album);
    case addedRole: return addedText(album);
    case libraryNameRole: return album.library.name;
    case libraryColourRole: return libraryColor(library_, album.library);
    case listPictureRole: {
        // library_ is a guarded pointer: once the library is destroyed it reads null and the cell
        // has no picture.
        if (!library_ || !album.thumb) return QString();
        const std::optional<QUrl> address = library_->imageUri(*album.thumb, 80);
        return address ? address->toString() : QString();
    }
    default: return {};
    }
}

QHash<int, QByteArray> AlbumRowsModel::roleNames() const {
    // These names are what QML delegates bind to, so renaming one breaks the views that use it.
    return {{recordRole, "modelData"},       {titleRole, "title"},
            {yearRole, "yearText"},          {addedRole, "addedText"},
            {libraryNameRole, "libraryName"}, {libraryColourRole, "libraryColour"},
            {listPictureRole, "listPicture"}};
}

} // namespace app

#pragma once

#include "app/state/album_sort.h"
#include "ks_core/models/album.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

class CombinedBackend;

// The albums a page shows, in its order, as the album grid's cards and the album list's rows
// read them: a row's record (its JSON map, as `modelData`) and the list's cells are made only
// when a view asks for that row.
class AlbumRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The list's own sort, for a list whose page leaves the order to it: a column name ("" for
    // none: the given order) and its direction.
    Q_PROPERTY(QString ownSortColumn READ ownSortColumn NOTIFY ownSortChanged)
    Q_PROPERTY(bool ownSortAscending READ ownSortAscending NOTIFY ownSortChanged)

public:
    enum Role {
        recordRole = Qt::UserRole + 1, // "modelData": the album's map
        titleRole,                     // the title, "Unknown album" when blank
        yearRole,                      // the year when 1 or more, else ""
        addedRole,                     // the date added as 2024-03-09, else ""
        libraryNameRole,
        libraryColourRole,
        listPictureRole,               // the cover's address at 80 px, or ""
    };
    Q_ENUM(Role)

    explicit AlbumRowsModel(QObject* parent = nullptr);

    // The albums in the order shown; pictures and library colours come from the library.
    void show(QList<ks::Album> albums, CombinedBackend* library);
    const QList<ks::Album>& albums() const { return albums_; }
    int count() const { return int(albums_.size()); }

    // A click on a heading of a list that orders the albums itself: the column's next sort (the
    // column's first direction from no sort), which then orders the given albums.
    Q_INVOKABLE void sortOwn(const QString& column);
    QString ownSortColumn() const { return ownSort_ ? toString(ownSort_->column) : QString(); }
    bool ownSortAscending() const { return ownSort_ && ownSort_->ascending; }

    // The record of a row (for the menu and the open action of a row by its index).
    Q_INVOKABLE QVariantMap recordAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString yearText(const ks::Album& album);
    static QString addedText(const ks::Album& album);

Q_SIGNALS:
    void countChanged();
    void ownSortChanged();

private:
    QList<ks::Album> given_;
    QList<ks::Album> albums_;
    std::optional<AlbumSort> ownSort_;
    QPointer<CombinedBackend> library_;
};

} // namespace app

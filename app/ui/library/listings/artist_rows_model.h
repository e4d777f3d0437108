#pragma once

#include "ks_core/models/artist.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

class CombinedBackend;
class TurnedOff;

// The artists (or composers) a page shows, in its order, as its round cards and its rows read
// them: the record (as `modelData`), the pictures, the library and whether the artist is turned
// off, which follows the turned-off items without a new listing. Made only for the rows a view asks for.
class ArtistRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the artists page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        recordRole = Qt::UserRole + 1, // "modelData": the artist's map
        nameRole,
        cardPictureRole, // at 400 px, or ""
        rowPictureRole,  // at 80 px, or ""
        libraryNameRole,
        libraryColourRole,
        offRole,
    };
    Q_ENUM(Role)

    explicit ArtistRowsModel(QObject* parent = nullptr);

    // Follows this store's changes from now on.
    void follow(TurnedOff* turnedOff);
    void show(QList<ks::Artist> artists, CombinedBackend* library);
    const QList<ks::Artist>& artists() const { return artists_; }
    int count() const { return int(artists_.size()); }
    bool isOff(const ks::Artist& artist) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<ks::Artist> artists_;
    QPointer<CombinedBackend> library_;
    QPointer<TurnedOff> turnedOff_;
};

} // namespace app

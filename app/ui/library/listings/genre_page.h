#pragma once

#include "app/ui/library/listings/album_rows_model.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_page.h"
#include "app/ui/library/common/play_target.h"
#include "ks_core/models/genre.h"

#include <QStringList>
#include <QVariantMap>

namespace app {

// The page of one genre (GenreScreen): the albums of its names (the genre's own, or every
// spelling the genre map merged into it) in the switched-on libraries, each album once, as cards,
// under the genre's play controls, which play the tracks of the first 60 albums.
class GenrePage : public LibraryPage {
    Q_OBJECT
    QML_ELEMENT
    // The genre's record: {name, libraries}.
    Q_PROPERTY(QVariantMap genre READ genreMap WRITE setGenre NOTIFY genreChanged)
    Q_PROPERTY(QStringList names READ names WRITE setNames NOTIFY genreChanged)
    Q_PROPERTY(QString title READ title NOTIFY genreChanged)
    Q_PROPERTY(int count READ count NOTIFY albumsChanged)
    Q_PROPERTY(AlbumRowsModel* albums READ albums CONSTANT)
    Q_PROPERTY(PlayTarget* target READ target NOTIFY albumsChanged)

public:
    static constexpr int albumsPlayed = 60;

    explicit GenrePage(QObject* parent = nullptr);
    ~GenrePage() override;

    QVariantMap genreMap() const;
    // Before the page begins.
    void setGenre(const QVariantMap& genre);
    void setGenre(ks::Genre genre, QStringList names = {});
    QStringList names() const { return names_; }
    void setNames(const QStringList& names);
    QString title() const { return genre_.name; }
    // The names whose albums the page gathers.
    QStringList gathered() const;
    int count() const { return rows_->count(); }
    AlbumRowsModel* albums() const { return rows_; }
    PlayTarget* target() const { return target_; }

    Q_INVOKABLE void openCredit(const QVariantMap& ref) const { openCreditAmong(rows_->albums(), ref); }

    // The albums of every name, all asked at once, joined in the names' order, each album once.
    static QCoro::Task<QList<ks::Album>> albumsOf(CombinedBackend& library, QStringList names, ks::LibraryFilter selection);

Q_SIGNALS:
    void genreChanged();
    void albumsChanged();

protected:
    void begin() override;

private:
    void took();

    ks::Genre genre_;
    QStringList names_;
    FilteredFuture<QList<ks::Album>>* loader_ = nullptr;
    AlbumRowsModel* rows_;
    PlayTarget* target_ = nullptr;
};

} // namespace app

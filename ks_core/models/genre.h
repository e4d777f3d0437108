#pragma once

#include "ks_core/models/library.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ks {

// A genre of a source.
struct Genre {
    QString name;
    QList<Library> libraries; // the source's libraries that hold it
};

// A track's genres merged with its album's: the album's, followed by the track's that are not
// among them; the track's own when the album has none.
QStringList genresWithAlbum(const QStringList& trackGenres, const QStringList& albumGenres);

} // namespace ks

#pragma once

#include "ks_core/music_backend.h"
#include "ks_core/models/artist.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

namespace app {

class SuggestionFinder;

// The radio mixes' similar artists: while `online`, the artists of the libraries that are named
// like the finder's similar artists of `name`, in the finder's order; otherwise, or without a
// finder or a library, none, and nothing is asked. A failure gives none too.
QCoro::Task<QList<ks::Artist>> similarInLibrary(bool online, QPointer<SuggestionFinder> finder,
                                                QPointer<ks::MusicBackend> library, qint64 libraryVersion, QString name, ks::LibraryFilter libraries);

} // namespace app

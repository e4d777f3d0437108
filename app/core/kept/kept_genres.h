#pragma once

#include "app/core/combined/combined_parts.h"
#include "ks_core/models/album.h"
#include "ks_core/models/genre.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace app {

class CombinedBackend;
class KeptFollowing;

// The genre lists as the genres kept on this computer make them: an album (or a track) whose
// genres are kept shows under its kept genres and no longer under the ones its source gives.
// The kept albums and tracks come from KeptFollowing. UI thread only.
class KeptGenreLists final : public KeptGenres {
public:
    // The following may be none (nothing is corrected then); both must outlive this.
    KeptGenreLists(CombinedBackend& combined, KeptFollowing* following);

    QCoro::Task<QList<ks::Genre>> withKeptGenres(QList<ks::Genre> merged, ks::LibraryFilter scope) override;
    QCoro::Task<QList<ks::Album>> withKeptGenre(QString genre, QList<ks::Album> albums, ks::LibraryFilter scope) override;

private:
    CombinedBackend& combined_;
    KeptFollowing* following_;
};

} // namespace app

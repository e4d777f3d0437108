#pragma once

#include "app/core/artists/artists_index.h"
#include "app/core/combined/combined_parts.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace app {

class ArtistsIndexing;
class CombinedArtistViews;
class CombinedBackend;
class KeptArtistsPort;
class KeptFollowing;
class MadeUpArtistsPort;

// The one search of the whole library. Every source is asked at once; what comes back is tagged,
// cut to the limit per source and merged in source order. Then come the matches no source can
// give by itself: artists and composers known only from the artists index of a server (with the
// tracks of those artists), and items whose match rests on values kept on this computer or on
// artists made up by splitting a name. Nothing is sorted afterwards: source order, then each
// source's own order, then the added matches in that order.
//
// Everything but the combined library and the artist views may be none. UI thread only.
class CombinedSearcher final : public CombinedSearch {
public:
    CombinedSearcher(CombinedBackend& combined, CombinedArtistViews& views, ArtistsIndexing* indexing = nullptr,
                     MadeUpArtistsPort* madeUp = nullptr, KeptArtistsPort* kept = nullptr,
                     KeptFollowing* following = nullptr);

    QCoro::Task<ks::SearchResults> search(QString query, int limit, ks::LibraryFilter scope) override;

    // At most `limit` of the entries whose key holds the (trimmed, lower-cased) text and that pass
    // the test: those whose key starts with it first, each group in key order, ties in index order.
    // The entries are scanned once and never more than `limit` are held per group.
    static std::vector<const IndexedArtist*> bestMatches(const std::vector<IndexedArtist>& entries,
                                                         const QString& text, int limit,
                                                         const std::function<bool(const IndexedArtist&)>& test);

private:
    struct IndexedMatches {
        QList<ks::Artist> artists;
        QList<ks::Artist> composers;
        QList<ks::Track> tracks;
    };

    QCoro::Task<IndexedMatches> indexedMatches(QString text, int limit, ks::LibraryFilter scope);
    QCoro::Task<ks::SearchResults> withKeptMatches(ks::SearchResults results, QString text, ks::LibraryFilter scope,
                                                   int limit);
    // Artists the user split replaced by the made-up artists of their parts, keeping only parts
    // whose name holds the text.
    QCoro::Task<QList<ks::Artist>> separated(QList<ks::Artist> artists, QString text, bool credited);

    CombinedBackend& combined_;
    CombinedArtistViews& views_;
    ArtistsIndexing* indexing_;
    MadeUpArtistsPort* madeUp_;
    KeptArtistsPort* kept_;
    KeptFollowing* following_;
};

} // namespace app

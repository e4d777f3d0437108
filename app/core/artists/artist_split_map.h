#pragma once

#include "ks_core/artist_split.h"

#include <QHash>
#include <QList>
#include <QString>

namespace app {

// The user's artist splits by the id of the artist split, in the order the split store gives
// them. A read-only value: the app state replaces the whole map when the splits change.
class ArtistSplitMap {
public:
    ArtistSplitMap() = default;
    // A later split of the same artist id takes the place of an earlier one.
    explicit ArtistSplitMap(const QList<ks::ArtistSplit>& splits) {
        for (const ks::ArtistSplit& split : splits) {
            const auto at = at_.constFind(split.artistId);
            if (at != at_.cend()) {
                splits_[*at] = split;
                continue;
            }
            at_.insert(split.artistId, splits_.size());
            splits_.append(split);
        }
    }

    bool isEmpty() const { return splits_.isEmpty(); }
    const ks::ArtistSplit* find(const QString& artistId) const {
        const auto at = at_.constFind(artistId);
        return at == at_.cend() ? nullptr : &splits_[*at];
    }
    const QList<ks::ArtistSplit>& all() const { return splits_; }

private:
    QList<ks::ArtistSplit> splits_;
    QHash<QString, qsizetype> at_;
};

} // namespace app

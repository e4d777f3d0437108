#pragma once

#include <QHashFunctions>
#include <QString>

namespace app {

// Three texts that name a track's lyrics answers: a source id, an item id and the track's media
// key (for a local file, its path). The lyrics service keys its lookups by the combined library's
// source id and the tagged id; the user's lyrics by the owner's source id and the raw id, which is
// empty for the local folders, so that what the user adds there follows the file.
struct LyricsKey {
    QString sourceId;
    QString itemId;
    QString mediaKey;

    friend bool operator==(const LyricsKey&, const LyricsKey&) = default;
};

inline size_t qHash(const LyricsKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.sourceId, key.itemId, key.mediaKey);
}

} // namespace app

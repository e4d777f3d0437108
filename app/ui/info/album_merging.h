#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/album_merge.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace ks {
class MusicBackend;
}

namespace app {

class CombinedBackend;

// Merging the albums that share the page album's title into it: the owning source merges them
// (a tag-writing source writes one album artist into every file, a server merges in its own
// library), after a confirmation that says what will change; afterwards a short message reports
// the tracks that could not be written or were merged in this library only. Every attempt ends
// with every view reloading. UI thread only.
class AlbumMerging {
public:
    static constexpr int listedAlbums = 6;

    struct Services {
        std::function<CombinedBackend*()> library; // none while no source is open
        // Opens a dialog (a "qrc:" QML file) with those properties; answers what it closed with.
        std::function<QCoro::Task<QVariant>(QString file, QVariantMap properties)> show;
        // Tells every view to read the whole library again.
        std::function<void()> reloadAll;
        // A short message that closes by itself; none where there is no message area.
        std::function<void(const QString&)> tell;
    };
    // What the album page hears of the merge.
    struct Page {
        std::function<void(const QString& mergedId)> merged;
        std::function<void(bool running)> merging;
    };

    static QString confirmFile();
    static QString unavailableFile();

    // What the confirmation says will happen to the `count` albums (the page's own among them).
    static QString consequences(const ks::Album& album, qsizetype count, const ks::MusicBackend& owner);
    // "· " and each album's description, the page's own first, at most six, then "· and <m> more".
    static QStringList lines(const ks::Album& album, const QList<ks::Album>& others);
    // The artist (or "No artist"), the year and the track count, joined by " · ".
    static QString described(const ks::Album& album);
    // The notes on tracks left apart or merged in this library only; empty when there are none.
    static QString report(const ks::AlbumMerge& merge);

    static QCoro::Task<void> run(Services services, ks::Album album, QList<ks::Album> others, Page page);
};

} // namespace app

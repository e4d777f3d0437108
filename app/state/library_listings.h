#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// The long lists several screens read from one library (all albums, artists, composers, tracks
// of a choice of libraries). Readers of the same list and choice share one read; finished lists
// are kept until the library changes. One cache per library object, living as its child.
class LibraryListings : public QObject {
    Q_OBJECT

public:
    // The cache of `backend`, emptied when `libraryVersion` moved and without its artist and
    // composer lists when the combined library's artists changed.
    static LibraryListings& of(ks::MusicBackend& backend, qint64 libraryVersion);

    // "*" for all libraries, else the ids sorted and joined with line feeds.
    static QString choiceKey(const ks::LibraryFilter& choice);

    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter choice);
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter choice);
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter choice);
    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter choice);
    // The composers of the chosen libraries that are not audiobook libraries.
    QCoro::Task<QList<ks::Artist>> musicComposers(ks::LibraryFilter choice, QSet<QString> bookLibraries);

    // The finished track list, without waiting; nothing until a track read finished.
    std::optional<QList<ks::Track>> loadedTracks() const;

private:
    template <typename T>
    struct Read;
    template <typename T>
    struct List {
        std::shared_ptr<Read<T>> read;
        std::optional<QList<T>> loaded;
        void clear() {
            read.reset();
            loaded.reset();
        }
    };
    template <typename T>
    using Load = std::function<QCoro::Task<QList<T>>(ks::LibraryFilter)>;
    template <typename T>
    using Settled = std::function<void(const std::shared_ptr<Read<T>>&, const typename Read<T>::Result&)>;

    explicit LibraryListings(ks::MusicBackend& backend);

    template <typename T>
    QCoro::Task<QList<T>> read(List<T>& list, ks::LibraryFilter choice, Load<T> load);
    template <typename T>
    static QCoro::Task<void> fill(std::shared_ptr<Read<T>> read, Load<T> load, ks::LibraryFilter choice,
                                  Settled<T> settled);

    ks::MusicBackend& backend_;
    std::optional<qint64> version_;
    qint64 artistsMark_ = 0;
    List<ks::Album> albums_;
    List<ks::Artist> artists_;
    List<ks::Artist> composers_;
    List<ks::Track> tracks_;
};

} // namespace app

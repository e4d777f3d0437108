#pragma once

#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/library_context.h"
#include "ks_core/models/album.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace app {

class CombinedBackend;

// What a drag onto a playlist carries: the chip's label and picture, and the loader of the tracks
// to add, run when it is dropped.
class PlaylistDrop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the rows and cards that can be dragged")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString art READ art CONSTANT)

public:
    using TracksNow = std::function<QList<ks::Track>()>;
    using PictureOf = std::function<std::optional<QString>(const QList<ks::Track>&)>;

    // From the tracks as they are when the drag starts (the page's selection): the tracks are
    // taken on the first use of the label, the picture or the loader, and kept.
    static PlaylistDrop* tracks(TracksNow tracks, PictureOf picture, QObject* parent = nullptr);
    // An album: its title (or "Unknown album"), its cover at 64 px, its tracks when dropped.
    static PlaylistDrop* albumDrop(CombinedBackend* library, const ks::Album& album, QObject* parent = nullptr);

    QString label() const;
    QString art() const; // "" without a picture
    TrackLoader loader() const;

private:
    explicit PlaylistDrop(QObject* parent) : QObject(parent) {}
    void take() const;

    // A tracks payload.
    TracksNow tracksNow_;
    PictureOf pictureOf_;
    mutable std::optional<QList<ks::Track>> kept_;
    // An album payload.
    CombinedBackend* library_ = nullptr;
    std::optional<ks::Album> album_;
    mutable std::optional<QString> label_;
    mutable std::optional<QString> art_;
};

// Whether a playlist takes drops: not one the server builds from rules nor one with smart rules.
bool acceptsDrops(const LibraryContext& context, const ks::Playlist& playlist);

// Adds the payload's tracks to the playlist and tells how it went in a toast (2 s): the message
// of PlayActions::addTracksTo, or "Could not add to "<playlist>": <error>". Never throws.
QCoro::Task<void> dropOnPlaylist(LibraryContext context, ks::Playlist playlist, TrackLoader load);

} // namespace app

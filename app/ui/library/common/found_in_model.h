#pragma once

#include "ks_core/models/playlist.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace app {

class CombinedBackend;
class LibraryFilter;
class PlaylistsStore;

// One playlist row of "Found in".
struct FoundInRow {
    ks::Playlist playlist;
    QString picture; // the cover at 64 px, or ""
    QString detail;  // "<count> of its <n> tracks" for an album, "<n> tracks" for tracks
};

// What the "Found in" dialog shows: the playlists (visible in the library selection) that hold
// the track, or tracks of the album, and while playlists are still being looked through, how far
// that got. It follows the playlists store and the library filter. Choosing a row calls `open`
// with the playlist and the looked-for tracks (none when only an album was looked for).
class FoundInModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library actions")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY changed)
    Q_PROPERTY(bool looking READ looking NOTIFY changed)
    Q_PROPERTY(QString progress READ progress NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    using Open = std::function<void(const ks::Playlist& playlist, const std::optional<QSet<QString>>& trackIds)>;

    FoundInModel(CombinedBackend* library, PlaylistsStore* store, LibraryFilter* filter, QString title,
                 QSet<QString> trackIds, std::optional<QString> albumId, Open open, QObject* parent = nullptr);

    QString title() const { return title_; }
    const QList<FoundInRow>& rows() const { return rows_; }
    QVariantList rowsForView() const;
    bool looking() const { return looking_; }
    // "Loading playlists", or "<looked> of <all> playlists looked through"; "" once done.
    QString progress() const { return progress_; }
    // The sentence shown when nothing holds what is looked for and every playlist was looked at.
    QString emptyText() const;

    Q_INVOKABLE void choose(int index);

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    QPointer<CombinedBackend> library_;
    QPointer<PlaylistsStore> store_;
    QPointer<LibraryFilter> filter_;
    QString title_;
    QSet<QString> trackIds_;
    std::optional<QString> albumId_;
    Open open_;
    QList<FoundInRow> rows_;
    bool looking_ = true;
    QString progress_;
};

} // namespace app

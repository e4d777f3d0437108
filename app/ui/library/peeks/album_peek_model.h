#pragma once

#include "app/ui/library/track_lists/track_list_model.h"
#include "ks_core/models/album.h"
#include "ks_core/models/track.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class LibraryPages;

// The album peek's card: the album's cover, title and line, Play and Shuffle once its tracks are
// read, "Open album", and its tracks in a short list of 40 px rows (title and duration), read
// once when the card is made. Every play passes the album pick, so an album or artist turned off
// still plays from here. "Open album" and a row menu's go-to entries close the card first and
// then open their page in the library. UI thread only.
class AlbumPeekModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY changed)
    Q_PROPERTY(QVariantMap album READ albumData WRITE setAlbum NOTIFY changed)
    // The popover the card is in (its `close()` closes it).
    Q_PROPERTY(QQuickItem* popover READ popover WRITE setPopover NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    // "loading", "failed", "empty" or "ready".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(bool playable READ playable NOTIFY changed)
    // The list's preferred height: the rows (at most eight and a half) and 8 px around them.
    Q_PROPERTY(double listHeight READ listHeight NOTIFY changed)
    Q_PROPERTY(TrackListModel* trackList READ trackList NOTIFY changed)

public:
    static constexpr double rowHeight = 40;
    static constexpr double mostRows = 8.5;
    static constexpr double inset = 8;

    explicit AlbumPeekModel(QObject* parent = nullptr);
    ~AlbumPeekModel() override;

    static double listHeightFor(qsizetype tracks) {
        return std::min(double(tracks), mostRows) * rowHeight + 2 * inset;
    }

    LibraryPages* pages() const { return pages_; }
    void setPages(LibraryPages* pages);
    QVariantMap albumData() const;
    void setAlbum(const QVariantMap& album);
    QQuickItem* popover() const { return popover_; }
    void setPopover(QQuickItem* popover);

    QString title() const;
    QString line() const;
    QString cover() const;
    QString state() const;
    bool playable() const { return tracks_.has_value() && !tracks_->isEmpty(); }
    double listHeight() const { return listHeightFor(tracks_ ? tracks_->size() : 0); }
    TrackListModel* trackList() const { return list_.get(); }
    const std::optional<QList<ks::Track>>& tracks() const { return tracks_; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();
    Q_INVOKABLE void openAlbum();
    // Closes the card and gives the library's navigator, where what navigates next goes.
    QObject* leave();

Q_SIGNALS:
    void changed();

private:
    void start();
    void read();
    void showRows();
    QString label() const;

    QPointer<LibraryPages> pages_;
    QPointer<QQuickItem> popover_;
    ks::Album album_;
    bool hasAlbum_ = false;
    bool started_ = false;
    bool failed_ = false;
    std::optional<QList<ks::Track>> tracks_;
    std::unique_ptr<TrackListModel> list_;
};

} // namespace app

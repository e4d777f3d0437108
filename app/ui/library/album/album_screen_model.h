#pragma once

#include "app/state/track_sort.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/play_target.h"
#include "app/ui/library/track_lists/track_header_model.h"
#include "app/ui/library/track_lists/track_list_model.h"
#include "ks_core/models/album.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <memory>
#include <optional>

namespace app {

class AppState;
class LibraryPages;

// A read the page shows as it completes: not ended yet, failed, or its value. A newer read
// replaces it as a whole.
template <typename T>
struct PageRead {
    quint64 run = 0;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

// The page of one album: its state (what it reads when it opens, how it follows the library,
// selecting and revealing a track it was asked to show, taking a merge or an edit) and every
// value its QML draws: the hero with its details and play controls, the offer to merge albums of
// the same title, the grouped track list, the released line and more albums by the artist.
// Every album page that is built is among the live album pages that goToAlbum reuses. The page
// starts once it has its album and the library pages it belongs to. UI thread only.
class AlbumScreenModel : public QObject, public AlbumPageHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    // Inputs: what the page was opened with, and where it lives.
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap album READ albumData WRITE setAlbum NOTIFY changed)
    Q_PROPERTY(QString select READ select WRITE setSelect NOTIFY inputsChanged)
    Q_PROPERTY(QObject* navigator READ pageNavigator WRITE setNavigator NOTIFY inputsChanged)
    // The page's scroll view and its track list (the section whose rows start at its top).
    Q_PROPERTY(QQuickItem* scrollView READ scrollView WRITE setScrollView NOTIFY inputsChanged)
    Q_PROPERTY(QQuickItem* trackSection READ trackSection WRITE setTrackSection NOTIFY inputsChanged)

    // The hero.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString kindLabel READ kindLabel NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    Q_PROPERTY(QString libraryTag READ libraryTag NOTIFY changed)
    Q_PROPERTY(bool book READ book NOTIFY changed)
    // year, genres, tracksLoaded, count, countWord, minutes, off, bookLine, summary, ratingId,
    // ratingFallback.
    Q_PROPERTY(QVariantMap details READ details NOTIFY changed)
    Q_PROPERTY(PlayTarget* playTarget READ playTarget NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    Q_PROPERTY(QStringList menuActions READ menuActions NOTIFY changed)
    Q_PROPERTY(bool shelved READ shelved NOTIFY changed)
    // Below the hero.
    Q_PROPERTY(QString sameTitledLine READ sameTitledText NOTIFY changed)
    Q_PROPERTY(bool merging READ merging NOTIFY changed)
    // "loading", "failed" or "ready".
    Q_PROPERTY(QString tracksState READ tracksState NOTIFY changed)
    Q_PROPERTY(QVariantMap tracksError READ tracksError NOTIFY changed)
    Q_PROPERTY(TrackListModel* trackList READ trackList NOTIFY inputsChanged)
    Q_PROPERTY(TrackHeaderModel* header READ header NOTIFY inputsChanged)
    Q_PROPERTY(QString released READ released NOTIFY changed)
    Q_PROPERTY(QVariantList moreAlbums READ moreAlbums NOTIFY changed)

public:
    static constexpr double rowHeight = 46;
    static constexpr qint64 sameTitledWaitMs = 1000;
    static constexpr qint64 tracksWaitMs = 60'000;
    static constexpr qint64 frameWaitMs = 1000;

    explicit AlbumScreenModel(QObject* parent = nullptr);
    ~AlbumScreenModel() override;

    // How many album cards "More by" shows in a row `width` wide, and how wide each is.
    struct MoreCards {
        int count = 1;
        double width = 0;
    };
    static MoreCards moreCardsFor(double width);
    Q_INVOKABLE QVariantMap moreCards(double width) const;
    // The artist's other albums for the row: without the album itself, newest year first (no
    // year, or one below 1, last), then by date added, newest first (no date last).
    static QList<ks::Album> newestFirst(QList<ks::Album> albums, const QString& withoutId);
    // The track count and length of the details line: count, countWord (" track, " or
    // " tracks, ") and length (formatLength).
    static QVariantMap lengthLine(qsizetype count, ks::Duration total);
    // The album after an edit saved those fields.
    static ks::Album edited(const ks::Album& album, const ks::MetadataValues& values);
    // The value as trimmed text, or none when it is no text or trims to nothing.
    static std::optional<QString> typed(const std::optional<ks::MetadataValue>& value);

    LibraryPages* pages() const { return pages_; }
    void setPages(LibraryPages* pages);
    QVariantMap albumData() const;
    void setAlbum(const QVariantMap& album);
    // The album shown now.
    const ks::Album& album() const { return album_; }
    QString select() const { return select_.value_or(QString()); }
    void setSelect(const QString& trackId);
    void setNavigator(QObject* navigator);
    QQuickItem* scrollView() const { return scrollView_; }
    void setScrollView(QQuickItem* view);
    QQuickItem* trackSection() const { return trackSection_; }
    void setTrackSection(QQuickItem* section);

    QString title() const;
    QString kindLabel() const;
    QString cover() const;
    QString libraryTag() const;
    bool book() const;
    QVariantMap details() const;
    PlayTarget* playTarget() const { return target_.get(); }
    bool actionsEnabled() const { return !loadedTracks().isEmpty(); }
    QStringList menuActions() const;
    bool shelved() const;
    QString sameTitledText() const;
    bool merging() const { return merging_; }
    QString tracksState() const;
    QVariantMap tracksError() const;
    TrackListModel* trackList() const { return list_.get(); }
    TrackHeaderModel* header() const { return header_.get(); }
    QString released() const;
    QVariantList moreAlbums() const;

    // The loaded tracks in the source's order (none while loading or after a failure).
    QList<ks::Track> loadedTracks() const;
    const PageRead<QList<ks::Track>>& tracksRead() const { return tracks_; }
    const PageRead<QList<ks::Album>>& sameTitledRead() const { return sameTitled_; }
    const PageRead<QList<ks::Album>>& moreRead() const { return more_; }
    const TrackSort& sort() const { return sort_; }
    bool started() const { return started_; }

    // The live pages' view of it.
    QString shownAlbumId() const override { return album_.id; }
    QObject* pageNavigator() const override { return navigator_; }
    bool isTopPage() const override;
    void selectOnly(const QString& trackId) override;

    // What the page does.
    Q_INVOKABLE void setSort(const QVariantMap& sort);
    void setTrackSort(const TrackSort& sort);
    Q_INVOKABLE void playAsBook();
    Q_INVOKABLE void toggleShelf();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void editTracks();
    Q_INVOKABLE void merge();
    Q_INVOKABLE void openAlbum(const QVariantMap& album);
    Q_INVOKABLE void openArtistRef(const QVariantMap& ref);
    // "See all": the artist page of the album's artist.
    Q_INVOKABLE void seeAll();

    // The state's steps, reachable for tests.
    void refetchAlbum();
    void reload();
    void onLibrary();
    void onMerged(const QString& mergedId);
    QCoro::Task<void> reveal(QString trackId);
    // Waits until the tracks are read, each wait giving up after tracksWaitMs; false when the page
    // went meanwhile.
    QCoro::Task<bool> untilTracksRead();
    QCoro::Task<void> editAlbum();
    QCoro::Task<void> editAlbumTracks();
    QCoro::Task<bool> followAlbum(QList<ks::Track> tracks);

Q_SIGNALS:
    void inputsChanged();
    void changed();
    // One of the page's reads ended.
    void tracksSettled();
    void sameTitledSettled();

private:
    void start();
    const LibraryContext& context() const;
    CombinedBackend* library() const;
    void takeAlbum(const ks::Album& fresh);
    void loadTracks(bool keepOnFailure);
    void findSameTitled();
    void loadMore(bool keepOnFailure);
    void showTracks();
    void updateTarget();
    TrackTileInputs tileAt(qsizetype index, const std::optional<QString>& title) const;
    QSet<QString> picked() const;
    QString label() const;
    QString heading() const;

    QPointer<LibraryPages> pages_;
    QPointer<QObject> navigator_;
    QPointer<QQuickItem> scrollView_;
    QPointer<QQuickItem> trackSection_;
    QPointer<AppState> app_;
    bool started_ = false;
    bool live_ = false;
    int depth_ = 0;
    ks::Album album_;
    bool hasAlbum_ = false;
    std::optional<QString> select_;
    qint64 version_ = 0;
    TrackSort sort_;
    bool sortRead_ = false;
    bool merging_ = false;
    PageRead<QList<ks::Track>> tracks_;
    PageRead<QList<ks::Album>> sameTitled_;
    PageRead<QList<ks::Album>> more_;
    quint64 runs_ = 0;
    // Made with the page's context once it starts.
    std::unique_ptr<TrackListModel> list_;
    std::unique_ptr<TrackHeaderModel> header_;
    std::unique_ptr<PlayTarget> target_;
};

} // namespace app

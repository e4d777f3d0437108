#pragma once

#include "app/smart/smart_rules.h"
#include "app/state/track_sort.h"
#include "app/ui/library/common/library_context.h"
#include "app/ui/library/common/play_target.h"
#include "app/ui/library/track_lists/track_header_model.h"
#include "app/ui/library/track_lists/track_list_model.h"
#include "app/ui/search_palette/search_here.h"
#include "ks_core/models/library.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/playlist_item.h"
#include "ks_core/models/track.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class LibraryPages;
class PlaylistSuggestionsModel;
class PlaylistsStore;

// What the playlist page draws, worked out again from the loaded items, the smart rules and the
// library selection whenever one of them changes.
struct PlaylistPageFacts {
    struct LibraryCount {
        ks::Library library;
        int rows = 0;
    };

    std::optional<SmartRules> rules;
    QList<ks::PlaylistItem> rows; // in the order shown
    QList<ks::Track> visible;     // the tracks of the rows in selected libraries
    int hidden = 0;
    bool canAdd = false;  // not smart on its server and without rules
    bool canEdit = false; // not smart on its server
    std::optional<QString> description;
    ks::Duration length{0}; // of the visible tracks
    QList<LibraryCount> perLibrary; // in the order the libraries first occur

    // The count line: "<n> tracks, <length>", or "<visible> of <all> tracks, <length>" while
    // rows are hidden by the library selection.
    QString countLine() const;
};

// The page of one playlist: it reads the playlist's items, keeps a smart playlist up to its
// rules when it opens, orders the rows (by the rules' sort, then by the column sort), and edits
// the playlist: moving and removing rows (shown at once, put back when the source refuses),
// renaming, a new cover, deleting, the rules. It follows the playlists store and tells when its
// playlist is gone. Every page that is built is among the live playlist pages, which the search
// palette's "here" scope reads. UI thread only.
class PlaylistScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    Q_MOC_INCLUDE("app/ui/library/playlist/playlist_suggestions_model.h")
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap playlist READ playlistData WRITE setPlaylist NOTIFY changed)
    // Track ids to select once the items are read.
    Q_PROPERTY(QStringList select READ select WRITE setSelect NOTIFY inputsChanged)
    Q_PROPERTY(QObject* navigator READ pageNavigator WRITE setNavigator NOTIFY inputsChanged)
    Q_PROPERTY(QQuickItem* scrollView READ scrollView WRITE setScrollView NOTIFY inputsChanged)
    // The top of the first row in the scroll view's content.
    Q_PROPERTY(double rowsTop READ rowsTop WRITE setRowsTop NOTIFY inputsChanged)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString kindLabel READ kindLabel NOTIFY changed)
    Q_PROPERTY(QString description READ descriptionText NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    // Empty while loading.
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // {name, colour, count, dimmed} per library, when the rows come from more than one.
    Q_PROPERTY(QVariantList libraries READ libraries NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasRules READ hasRules NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool canReorder READ canReorder NOTIFY changed)
    // Whether the cover can be changed now (the hero adds that it is unfolded).
    Q_PROPERTY(bool coverChangeable READ coverChangeable NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    // "loading", "failed", "empty" or "ready".
    Q_PROPERTY(QString pageState READ pageState NOTIFY changed)
    Q_PROPERTY(QVariantMap error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY changed)
    Q_PROPERTY(TrackListModel* trackList READ trackList NOTIFY inputsChanged)
    Q_PROPERTY(TrackHeaderModel* header READ header NOTIFY inputsChanged)
    Q_PROPERTY(PlayTarget* playTarget READ playTarget NOTIFY changed)
    Q_PROPERTY(double rowHeight READ rowHeightPx CONSTANT)
    // The suggestions block below the rows, which gets the items' tracks in playlist order.
    Q_PROPERTY(PlaylistSuggestionsModel* suggestions READ suggestions WRITE setSuggestions NOTIFY inputsChanged)

public:
    static constexpr double rowHeight = 46;
    static constexpr qint64 coverLimitBytes = 10 * 1024 * 1024;
    static constexpr qint64 frameWaitMs = 1000;

    explicit PlaylistScreenModel(QObject* parent = nullptr);
    ~PlaylistScreenModel() override;

    // The rows in the rules' order: each track takes the place of its last occurrence in the
    // order the rules give; ties keep their playlist order.
    static QList<ks::PlaylistItem> byRules(const QList<ks::PlaylistItem>& items, const SmartRules& rules);
    // The rows shown: by the rules (unless they sort at random), then by the column sort.
    static QList<ks::PlaylistItem> ordered(const QList<ks::PlaylistItem>& items, const std::optional<SmartRules>& rules,
                                           const TrackSort& sort);
    // The facts of the page for the rows, the selected library ids (none: all) and the libraries.
    static PlaylistPageFacts factsOf(const ks::Playlist& playlist, const std::optional<QList<ks::PlaylistItem>>& items,
                                     const std::optional<SmartRules>& rules, const TrackSort& sort,
                                     const std::optional<QSet<QString>>& selected);
    // The items with the one at `from` moved to `to`.
    static QList<ks::PlaylistItem> moved(QList<ks::PlaylistItem> items, qsizetype from, qsizetype to);
    // The bytes of a cover picture file: a regular file (never a pipe or a device, which could
    // hold the reader for ever) of at most 10 MB, and a picture that decodes. It reads and
    // decodes the file where it is called: the page calls it on a worker thread (`readCover`).
    static QByteArray coverBytes(const QString& path);
    // `coverBytes` on a worker thread; its failure comes back with the same sentence.
    static QCoro::Task<QByteArray> readCover(QString path);

    LibraryPages* pages() const { return pages_; }
    void setPages(LibraryPages* pages);
    QVariantMap playlistData() const;
    void setPlaylist(const QVariantMap& playlist);
    const ks::Playlist& playlist() const { return playlist_; }
    QStringList select() const { return select_; }
    void setSelect(const QStringList& trackIds);
    QObject* pageNavigator() const { return navigator_; }
    void setNavigator(QObject* navigator);
    QQuickItem* scrollView() const { return scrollView_; }
    void setScrollView(QQuickItem* view);
    double rowsTop() const { return rowsTop_; }
    void setRowsTop(double top);

    QString title() const { return playlist_.title; }
    QString kindLabel() const;
    QString descriptionText() const { return facts_.description.value_or(QString()); }
    QString cover() const;
    QString countLine() const { return items_ ? facts_.countLine() : QString(); }
    bool refreshing() const { return refreshing_; }
    QVariantList libraries() const;
    bool busy() const { return busy_; }
    bool hasRules() const { return facts_.rules.has_value(); }
    bool canAdd() const { return facts_.canAdd; }
    bool canEdit() const { return facts_.canEdit; }
    bool canReorder() const { return facts_.canAdd && sort_.isUnsorted(); }
    bool coverChangeable() const;
    bool actionsEnabled() const { return !facts_.visible.isEmpty(); }
    QString pageState() const;
    QVariantMap error() const;
    QString emptyTitle() const;
    QString emptyHint() const;
    TrackListModel* trackList() const { return list_.get(); }
    TrackHeaderModel* header() const { return header_.get(); }
    PlayTarget* playTarget() const { return target_.get(); }
    double rowHeightPx() const { return rowHeight; }
    PlaylistSuggestionsModel* suggestions() const;
    void setSuggestions(PlaylistSuggestionsModel* suggestions);

    const PlaylistPageFacts& facts() const { return facts_; }
    const std::optional<QList<ks::PlaylistItem>>& items() const { return items_; }
    quint64 generation() const { return generation_; }
    bool started() const { return started_; }
    // Whether the page is the top-most page of its navigator.
    bool isTopPage() const;
    SearchHere searchHere() const;

    // What the page does.
    Q_INVOKABLE void setSort(const QVariantMap& sort);
    void setTrackSort(const TrackSort& sort);
    // A row dragged from one place to another (ignored unless the rows can be reordered).
    Q_INVOKABLE void move(int from, int to);
    void remove(const ks::PlaylistItem& item);
    void removeMany(const QSet<QString>& itemIds);
    Q_INVOKABLE void rename();
    Q_INVOKABLE void deletePlaylist();
    Q_INVOKABLE void editRules();
    // The picture the file picker gave (a local file address).
    Q_INVOKABLE void changeCover(const QUrl& file);
    // The search palette's show and play of a row.
    Q_INVOKABLE void show(int row);
    Q_INVOKABLE void playFrom(int row);
    // The search palette added tracks to the playlist: the store's copy and the items anew.
    Q_INVOKABLE void added();

    // The page's steps, reachable for tests.
    QCoro::Task<void> reload();
    QCoro::Task<void> keepToRules();
    QCoro::Task<void> editRulesNow(SmartRules rules);
    QCoro::Task<void> setCoverFrom(QString path);
    QCoro::Task<void> renameTo(std::optional<QString> answer);
    void checkGone();
    void selectTracks(const QSet<QString>& trackIds);

Q_SIGNALS:
    void inputsChanged();
    void changed();
    // The playlist has disappeared from the store: the shell leaves the page.
    void gone();
    // A read of the items ended (shown or not).
    void itemsSettled();
    // Other items are shown.
    void itemsChanged();

private:
    void start();
    const LibraryContext& context() const;
    CombinedBackend* library() const;
    PlaylistsStore* store() const;
    std::optional<QSet<QString>> selectedLibraries() const;
    std::optional<SmartRules> rules() const;
    void rebuild();
    void showItems(QList<ks::PlaylistItem> items);
    void applySelect();
    void feedSuggestions();
    void takeStoreCopy();
    void updateTarget();
    TrackTileInputs tileAt(qsizetype index) const;
    bool available(const ks::Track& track) const;
    int visibleBefore(qsizetype index) const;
    void playVisibleAt(int position) const;
    void reveal(qsizetype index);
    QCoro::Task<void> guard(std::function<QCoro::Task<void>()> action);
    // Runs a row edit that is shown already: a failed write puts `before` back and is told by
    // guard; then the names are read again unless a newer edit has come since `generation`.
    void runRowEdit(std::function<QCoro::Task<void>()> write, QList<ks::PlaylistItem> before, quint64 generation,
                    const QString& failureLog);
    QCoro::Task<void> readNames(quint64 generation);

    QPointer<LibraryPages> pages_;
    QPointer<QObject> navigator_;
    QPointer<QQuickItem> scrollView_;
    double rowsTop_ = 0;
    int depth_ = 0;
    bool started_ = false;
    bool live_ = false;
    ks::Playlist playlist_;
    bool hasPlaylist_ = false;
    QStringList select_;
    bool selectApplied_ = false;
    std::optional<QList<ks::PlaylistItem>> items_;
    QPointer<PlaylistSuggestionsModel> suggestions_;
    quint64 feeds_ = 0;
    std::exception_ptr error_;
    bool busy_ = false;
    bool refreshing_ = false;
    bool wasListed_ = false;
    TrackSort sort_;
    quint64 generation_ = 0;
    quint64 reads_ = 0;
    PlaylistPageFacts facts_;
    // The tracks of `facts_.rows`, in their order.
    QList<ks::Track> rowTracks_;
    std::unique_ptr<TrackListModel> list_;
    std::unique_ptr<TrackHeaderModel> header_;
    std::unique_ptr<PlayTarget> target_;
};

// The playlist pages that are built now, in the order in which they were made. UI thread only.
QList<PlaylistScreenModel*>& livePlaylistPages();
// The "here" scope of the playlist page that is the current page of that navigator, if any.
std::optional<SearchHere> playlistSearchHere(QObject* navigator);

} // namespace app

#pragma once

#include "app/state/saved_radios.h"
#include "app/ui/collapsed/compact_rows_model.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_page.h"
#include "ks_core/models/genre.h"
#include "ks_core/models/playlist.h"

#include <QJSValue>
#include <QPointer>
#include <QVariantMap>

namespace app {

class CompactNavigator;


enum class CompactPageKind { home, albums, artists, composers, tracks, genres, genre, artist, album, playlist, radios, favorites };

// One page of the collapsed player's library browser: a single list of 52 px rows, on some pages
// under a head with the page's cover, title, second line and Play and Shuffle. `kind` says which
// page it is (CompactAlbums, CompactAlbum, …) and the page's item comes in its own property. Row
// clicks open further compact pages on `navigator` or play. UI thread only.
class CompactPage : public LibraryPage {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/collapsed/compact_navigator.h")
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY headChanged)
    Q_PROPERTY(CompactNavigator* pane READ pane WRITE setPane NOTIFY headChanged)
    Q_PROPERTY(QVariantMap album MEMBER album_ NOTIFY headChanged)
    Q_PROPERTY(QVariantMap artist MEMBER artist_ NOTIFY headChanged)
    Q_PROPERTY(QVariantMap genre MEMBER genre_ NOTIFY headChanged)
    Q_PROPERTY(QVariantMap playlist MEMBER playlist_ NOTIFY headChanged)
    Q_PROPERTY(bool composers MEMBER composers_ NOTIFY headChanged)
    Q_PROPERTY(QString select MEMBER reveal_ NOTIFY headChanged)
    Q_PROPERTY(CompactRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool hasHead READ hasHead NOTIFY headChanged)
    Q_PROPERTY(QString headTitle READ headTitle NOTIFY headChanged)
    Q_PROPERTY(QString headSubtitle READ headSubtitle NOTIFY headChanged)
    Q_PROPERTY(QVariantList headCredits READ headCredits NOTIFY headChanged)
    Q_PROPERTY(QString headArt READ headArt NOTIFY headChanged)
    Q_PROPERTY(QString headPlaceholder READ headPlaceholder NOTIFY headChanged)
    Q_PROPERTY(bool headCircular READ headCircular NOTIFY headChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY headChanged)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY headChanged)
    // The starred page's kind: "" until found, then "tracks", "albums" or "artists".
    Q_PROPERTY(QString favoriteKind READ favoriteKind NOTIFY headChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool bookPlaying READ bookPlaying NOTIFY playingChanged)

public:
    static constexpr double rowHeight = 52;

    explicit CompactPage(QObject* parent = nullptr);
    ~CompactPage() override;

    CompactPageKind kind() const { return kind_; }
    QString kindName() const;
    void setKindName(const QString& name);
    CompactNavigator* pane() const;
    void setPane(CompactNavigator* pane);
    CompactRowsModel* rows() const { return rows_; }

    bool hasHead() const;
    QString headTitle() const;
    QString headSubtitle() const;
    QVariantList headCredits() const;
    QString headArt() const;
    QString headPlaceholder() const;
    bool headCircular() const;
    QString emptyTitle() const;
    QString emptyHint() const;
    QString favoriteKind() const { return favoriteKind_; }
    bool playing() const;
    bool bookPlaying() const;

    // A click on a row, its context menu (empty: no menu), and the head's Play and Shuffle.
    Q_INVOKABLE void tap(int row);
    Q_INVOKABLE QJSValue menu(int row);
    QList<FxMenuEntry> menuEntries(int row);
    Q_INVOKABLE void play(bool shuffle);
    Q_INVOKABLE void openSubtitle();
    // An artist named in the head's credits, or in those of the album row `row`.
    Q_INVOKABLE void openCredit(const QVariantMap& artist, int row = -1);
    Q_INVOKABLE void chooseFavorites(const QString& kind);
    Q_INVOKABLE void shuffleEverything();
    // The row to reveal once the tracks are drawn, or −1; asking clears it.
    Q_INVOKABLE int takeReveal();
    // Scrolls the list so that the row at `offset` (its top within the list's content) shows.
    Q_INVOKABLE void revealIn(QQuickItem* list, double offset);

Q_SIGNALS:
    void headChanged();
    void playingChanged();
    // The album page should scroll the row into view.
    void revealRequested();

protected:
    void begin() override;

private Q_SLOTS:
    void rebuildSlot();

private:
    struct Loaded {
        QList<ks::Track> tracks;
        QList<ks::Album> albums;
        QList<ks::Album> played; // home: the recently played albums
        QList<ks::Artist> artists;
        QList<ks::Genre> genres;
    };

    FilteredFuture<Loaded>::Query makeQuery() const;
    void took();
    void rebuild();
    void markRows();
    CompactRow trackRow(const ks::Track& track, int index, bool numbered) const;
    CompactRow albumRow(const ks::Album& album, int index, bool showArtist) const;
    CompactRow artistRow(const ks::Artist& artist, int index, bool showLibrary, bool composer) const;
    TrackLoader headLoader() const;
    QString playLabel() const;
    void playFrom(int index);
    std::optional<ks::Album> pageAlbum() const;
    std::optional<ks::Artist> pageArtist() const;
    QCoro::Task<void> findFavoriteKind();

    CompactPageKind kind_ = CompactPageKind::albums;
    QPointer<CompactNavigator> pane_;
    QVariantMap album_;
    QVariantMap artist_;
    QVariantMap genre_;
    QVariantMap playlist_;
    bool composers_ = false;
    QString reveal_;
    QString favoriteKind_;
    FilteredFuture<Loaded>* loader_ = nullptr;
    Loaded loaded_;
    QList<ks::Playlist> playlists_; // home
    QList<SavedRadio> radios_;
    CompactRowsModel* rows_;
};

} // namespace app

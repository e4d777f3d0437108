#pragma once

#include "app/ui/library/album/album_screen_model.h"
#include "app/ui/library/artist/artist_tracks.h"
#include "app/ui/library/common/play_target.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class AppState;
class ArtistBackgrounds;
class LibraryPages;
struct ArtistSplit;

// The page of one artist or composer: what it reads when it opens (the artist's own albums, the
// albums it appears on and those that credit it, its background picture), how it follows the
// library and the artists index, where it goes after the artist was separated, re-joined or
// renamed, and every value its QML draws: the hero, the play controls and the album sections.
// The page starts once it has its artist and the library pages it belongs to. UI thread only.
class ArtistScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap artist READ artistData WRITE setArtist NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ pageNavigator WRITE setNavigator NOTIFY inputsChanged)

    // The hero.
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString picture READ picture NOTIFY changed)
    Q_PROPERTY(QString background READ background NOTIFY changed)
    Q_PROPERTY(QString libraryTag READ libraryTag NOTIFY changed)
    Q_PROPERTY(bool composerOnly READ composerOnly NOTIFY changed)
    // albumsLoaded, count, countWord, ratingId, ratingFallback, off, summary.
    Q_PROPERTY(QVariantMap details READ details NOTIFY changed)
    Q_PROPERTY(PlayTarget* playTarget READ playTarget NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    // Below the hero: "failed", "loading" or "ready".
    Q_PROPERTY(QString albumsState READ albumsState NOTIFY changed)
    Q_PROPERTY(QVariantMap albumsError READ albumsError NOTIFY changed)
    // Each {title, showArtist, albums (records with their cover)}, in the order drawn.
    Q_PROPERTY(QVariantList sections READ sectionList NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    static constexpr qint64 editorWaitMs = 60'000;

    // The albums credited to the artist in one role that the page lists.
    struct CreditedSection {
        ks::CreditRole role = ks::CreditRole::other;
        QString title;
        QList<ks::Album> albums;
    };
    // What the page lists for those credits: for each role in the given order, the albums that
    // are not the artist's own (for the performer role not among the appears-on albums either)
    // and are no audiobooks; a role that keeps none is left out.
    static QList<CreditedSection> creditedSections(const QList<ks::Album>& own, const QList<ks::Album>& appears,
                                                   const ks::CreditedAlbums& credited, const QSet<QString>& bookLibraries);
    // The heading of a credited role ("Composed", "Conducted", ...).
    static QString roleTitle(ks::CreditRole role);
    // The artist after an edit saved those fields (name, sort name and summary when given as text).
    static ks::Artist edited(const ks::Artist& artist, const ks::MetadataValues& values);

    explicit ArtistScreenModel(QObject* parent = nullptr);
    ~ArtistScreenModel() override;

    LibraryPages* pages() const { return pages_; }
    void setPages(LibraryPages* pages);
    QVariantMap artistData() const;
    void setArtist(const QVariantMap& artist);
    const ks::Artist& artist() const { return artist_; }
    QObject* pageNavigator() const { return navigator_; }
    void setNavigator(QObject* navigator);

    QString name() const { return artist_.name; }
    QString picture() const;
    QString background() const { return background_.value_or(QUrl()).toString(); }
    QString libraryTag() const;
    bool composerOnly() const;
    QVariantMap details() const;
    PlayTarget* playTarget() const { return target_.get(); }
    bool actionsEnabled() const { return !empty(); }
    QString albumsState() const;
    QVariantMap albumsError() const;
    QVariantList sectionList() const;
    bool empty() const;
    // The albums have arrived and the appears-on and credited reads have ended.
    bool settled() const;
    // The credited sections as they stand (none before the reads ended).
    QList<CreditedSection> keptCredits() const;

    const PageRead<QList<ks::Album>>& albumsRead() const { return albums_; }
    bool extrasDone() const { return extrasDone_; }
    PendingAppears appears() const { return appears_; }
    PendingCredited credited() const { return credited_; }
    bool started() const { return started_; }

    Q_INVOKABLE void openAlbum(const QVariantMap& album);
    Q_INVOKABLE void openArtistRef(const QVariantMap& ref);
    // "Edit metadata…" and a click on the picture.
    Q_INVOKABLE void edit();

    // The state's steps, reachable for tests and for the separation entries.
    void onLibrary();
    void loadBackground();
    void refetchArtist();
    QCoro::Task<void> separated(QStringList names);
    QCoro::Task<void> undone(QList<ArtistSplit> splits);
    std::optional<ks::Artist> madeUpNamed(const QString& name) const;
    QCoro::Task<void> editArtist();
    // Takes over after an edit that renamed a made-up artist: the page of the artist the name
    // now gives. False when the edit is no such rename.
    QCoro::Task<bool> renameStep(ks::MetadataValues values);

Q_SIGNALS:
    void inputsChanged();
    void changed();
    void albumsSettled();
    void extrasSettled();
    void backgroundSettled();

private:
    void start();
    const LibraryContext& context() const;
    CombinedBackend* library() const;
    ArtistBackgrounds* backgrounds() const;
    void readAlbums(bool keepOnFailure);
    void readExtras();
    void updateTarget();
    void replaceWith(const ks::Artist& artist);
    QList<ks::Album> ownAlbums() const { return albums_.value.value_or(QList<ks::Album>{}); }
    QVariantList cards(const QList<ks::Album>& albums) const;

    QPointer<LibraryPages> pages_;
    QPointer<QObject> navigator_;
    QPointer<AppState> app_;
    bool started_ = false;
    bool hasArtist_ = false;
    ks::Artist artist_;
    qint64 version_ = 0;
    qint64 revision_ = 0;
    PageRead<QList<ks::Album>> albums_;
    PendingAppears appears_;
    PendingCredited credited_;
    bool extrasDone_ = false;
    quint64 runs_ = 0;
    quint64 extrasRun_ = 0;
    std::optional<QUrl> background_;
    quint64 backgroundRuns_ = 0;
    std::unique_ptr<PlayTarget> target_;
};

} // namespace app

#pragma once

#include "app/artwork/apple_art.h"
#include "app/artwork/artwork_http.h"
#include "app/artwork/artwork_search.h"
#include "app/artwork/artwork_services.h"
#include "app/artwork/kept_tasks.h"
#include "app/artwork/music_brainz_hits.h"
#include "app/artwork/music_brainz_releases.h"
#include "app/artwork/music_brainz_art.h"
#include "app/artwork/picture_fetch.h"
#include "app/artwork/spotify_art.h"
#include "app/artwork/youtube_music_art.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSize>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// Finds pictures on the internet for an album cover, an artist photo or an artist background, for
// the artwork picker: each search asks Apple Music, YouTube Music (albums), Spotify through the
// hidden browser (when allowed and possible) and MusicBrainz at once, remembers every answer for
// the run, and reports the sources' unexpected failures to its hook. One per process.
class ArtworkFinder : public QObject {
    Q_OBJECT

public:
    // (source name, failure, stack trace)
    using ErrorHook = std::function<void(const QString&, std::exception_ptr, const QStringList&)>;

    static constexpr qint64 spotifyPauseMs = 300'000;

    ArtworkFinder(std::unique_ptr<AppleArt> apple, ErrorHook errorHook, std::unique_ptr<SpotifyArt> spotify,
                  std::function<bool()> spotifySwitch, std::unique_ptr<YouTubeMusicArt> youTubeMusic,
                  ArtworkServices services, ks::Clock& clock, QObject* parent = nullptr);
    ~ArtworkFinder() override;

    // A search for the cover of `album` by `artist`, or for the artist's photo without an album.
    std::unique_ptr<ArtworkSearch> search(std::optional<QString> album, QString artist);
    // A search for wide header pictures of the artist.
    std::unique_ptr<ArtworkSearch> searchBackgrounds(QString artist);
    bool searchesSpotify();
    // Starts the slow Spotify machinery ahead of a search.
    void warm();
    QCoro::Task<QByteArray> download(ks::ArtworkCandidate candidate) { return pictures_->download(std::move(candidate)); }
    QCoro::Task<std::optional<QSize>> sizeOf(ks::ArtworkCandidate candidate) { return pictures_->sizeOf(std::move(candidate)); }
    // Ends all use of the network by the finder and its sources.
    void close();
    bool closed() const { return closed_; }

    // "Kestrand/<version> ( <contact> )", "dev" in place of an unknown version.
    static QString userAgentOf(const ArtworkServices& services);
    QString userAgent() const { return userAgentOf(services_); }
    HttpHeaders headers() const;
    MusicBrainzArt& musicBrainz() { return *musicBrainz_; }
    SpotifyArt& spotify() { return *spotify_; }

    // The keys of the answers cache.
    static QString albumKey(const QString& artist, const QString& album);
    static QString artistKey(const QString& artist);
    static QString backgroundKey(const QString& artist);

    // MusicBrainz lookups for the suggestions; they fail with ArtworkSearchError.
    // The artist whose name matches exactly, the best such hit of a search; none without one.
    // Kept per folded name while it does not fail.
    QCoro::Task<std::optional<ArtistHit>> artistNamed(QString name);
    // The artist's studio album with most rating votes, as (release-group id, title).
    QCoro::Task<std::optional<ReleaseGroupPick>> bestAlbumOf(QString artistId);
    // The tracks of the release group's earliest dated official release.
    QCoro::Task<ReleaseTracks> releaseTracks(QString releaseGroupId);
    // The addresses that the release group's official releases link to.
    QCoro::Task<QList<ReleaseLink>> releaseLinks(QString releaseGroupId);

private:
    using Run = std::function<QCoro::Task<ArtworkCandidates>()>;

    ArtworkPart part(const QString& key, std::shared_ptr<ArtworkStop> stop, const QString& name, int tier, Run source);
    QCoro::Task<ArtworkCandidates> cached(QString cacheKey, QString name, std::shared_ptr<ArtworkStop> stop, Run source);
    QCoro::Task<ArtworkCandidates> spotifyPaused(Run run, std::shared_ptr<ArtworkStop> stop);
    std::unique_ptr<ArtworkSearch> made(QList<ArtworkPart> parts, std::shared_ptr<ArtworkStop> stop);
    void report(const ArtworkSearch& search);
    QCoro::Task<std::optional<ArtistHit>> lookUpArtist(QString name);

    ArtworkServices services_;
    ks::Clock& clock_;
    ArtworkHttp http_;
    std::unique_ptr<AppleArt> apple_;
    std::unique_ptr<SpotifyArt> spotify_;
    std::unique_ptr<YouTubeMusicArt> youTubeMusic_;
    ErrorHook errorHook_;
    std::function<bool()> spotifySwitch_;
    std::unique_ptr<MusicBrainzArt> musicBrainz_;
    std::unique_ptr<PictureFetch> pictures_;
    QHash<QString, ArtworkCandidates> answers_;
    std::optional<qint64> spotifyPausedUntilMs_;
    int spotifyFailures_ = 0;
    bool closed_ = false;
    KeptTasks<std::optional<ArtistHit>> artistsNamed_;
};

} // namespace app

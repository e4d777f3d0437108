#include "app/artwork/artwork_finder.h"

#include "app/artwork/user_agent.h"

#include "app/artwork/fold_name.h"
#include "app/artwork/name_match.h"
#include "ks_core/base/detached_task.h"

#include <QPointer>

namespace app {

ArtworkFinder::ArtworkFinder(std::unique_ptr<AppleArt> apple, ErrorHook errorHook, std::unique_ptr<SpotifyArt> spotify,
                             std::function<bool()> spotifySwitch, std::unique_ptr<YouTubeMusicArt> youTubeMusic,
                             ArtworkServices services, ks::Clock& clock, QObject* parent)
    : QObject(parent), services_(std::move(services)), clock_(clock), apple_(std::move(apple)),
      spotify_(std::move(spotify)), youTubeMusic_(std::move(youTubeMusic)), errorHook_(std::move(errorHook)),
      spotifySwitch_(std::move(spotifySwitch)),
      musicBrainz_(std::make_unique<MusicBrainzArt>(services_, headers(), http_, clock)),
      pictures_(std::make_unique<PictureFetch>(http_, headers())) {}

ArtworkFinder::~ArtworkFinder() { close(); }

QString ArtworkFinder::userAgentOf(const ArtworkServices& services) {
    return userAgentFor(services.version, services.contact);
}

HttpHeaders ArtworkFinder::headers() const { return {{"User-Agent", userAgent().toUtf8()}}; }

QString ArtworkFinder::albumKey(const QString& artist, const QString& album) {
    return foldName(artist) + QLatin1Char('|') + foldName(album) + QStringLiteral("|album");
}

QString ArtworkFinder::artistKey(const QString& artist) { return foldName(artist) + QStringLiteral("||artist"); }

QString ArtworkFinder::backgroundKey(const QString& artist) { return foldName(artist) + QStringLiteral("||background"); }

bool ArtworkFinder::searchesSpotify() {
    if (!spotify_ || !spotify_->available() || !spotifySwitch_ || !spotifySwitch_()) return false;
    return !spotifyPausedUntilMs_ || *spotifyPausedUntilMs_ <= clock_.nowMs();
}

QCoro::Task<ArtworkCandidates> ArtworkFinder::cached(QString cacheKey, QString name, std::shared_ptr<ArtworkStop> stop,
                                                     Run source) {
    QPointer<ArtworkFinder> self(this);
    ArtworkCandidates found;
    try {
        found = co_await source();
    } catch (const AnswerShapeError& failure) {
        throw ArtworkSourceError(name, QStringLiteral("Its answer could not be read: ") + QString::fromUtf8(failure.what()));
    } catch (const nlohmann::json::exception& failure) {
        throw ArtworkSourceError(name, QStringLiteral("Its answer could not be read: ") + QString::fromUtf8(failure.what()));
    }
    if (self && !stop->stopped()) answers_.insert(cacheKey, found);
    co_return found;
}

ArtworkPart ArtworkFinder::part(const QString& key, std::shared_ptr<ArtworkStop> stop, const QString& name, int tier,
                                Run source) {
    ArtworkPart made;
    made.name = name;
    made.tier = tier;
    const QString cacheKey = name + QLatin1Char('|') + key;
    made.run = [this, cacheKey, name, stop, source]() -> QCoro::Task<ArtworkCandidates> {
        const auto kept = answers_.constFind(cacheKey);
        if (kept != answers_.cend()) co_return *kept;
        co_return co_await cached(cacheKey, name, stop, source);
    };
    return made;
}

QCoro::Task<ArtworkCandidates> ArtworkFinder::spotifyPaused(Run run, std::shared_ptr<ArtworkStop> stop) {
    QPointer<ArtworkFinder> self(this);
    try {
        ArtworkCandidates found = co_await run();
        if (self) spotifyFailures_ = 0;
        co_return found;
    } catch (const SpotifyArtError&) {
        if (self && !stop->stopped() && !closed_ && ++spotifyFailures_ >= 2) {
            spotifyPausedUntilMs_ = clock_.nowMs() + spotifyPauseMs;
            spotifyFailures_ = 0;
        }
        throw;
    }
}

std::unique_ptr<ArtworkSearch> ArtworkFinder::made(QList<ArtworkPart> parts, std::shared_ptr<ArtworkStop> stop) {
    auto search = std::make_unique<ArtworkSearch>(std::move(parts), stop, clock_);
    if (search->done()) {
        report(*search);
    } else {
        ArtworkSearch* raw = search.get();
        connect(raw, &ArtworkSearch::finished, this, [this, raw] { report(*raw); });
    }
    return search;
}

std::unique_ptr<ArtworkSearch> ArtworkFinder::search(std::optional<QString> album, QString artist) {
    const QString key = album ? albumKey(artist, *album) : artistKey(artist);
    auto stop = std::make_shared<ArtworkStop>();
    const bool withSpotify = searchesSpotify();
    QList<ArtworkPart> parts;
    AppleArt* apple = apple_.get();
    if (album) {
        const QString title = *album;
        parts.append(part(key, stop, QStringLiteral("Apple Music"), 0,
                          [apple, artist, title, stop] { return apple->albumCovers(artist, title, stop); }));
        YouTubeMusicArt* youTube = youTubeMusic_.get();
        parts.append(part(key, stop, QStringLiteral("YouTube Music"), 0,
                          [youTube, artist, title] { return youTube->albumCovers(artist, title); }));
        if (withSpotify) {
            SpotifyArt* spotify = spotify_.get();
            const Run covers = [spotify, artist, title, stop] { return spotify->albumCovers(artist, title, stop); };
            parts.append(part(key, stop, QStringLiteral("Spotify"), 1,
                              [this, covers, stop] { return spotifyPaused(covers, stop); }));
        }
        MusicBrainzArt* musicBrainz = musicBrainz_.get();
        parts.append(part(key, stop, QStringLiteral("MusicBrainz"), 2,
                          [musicBrainz, artist, title, stop] { return musicBrainz->albumCovers(artist, title, stop); }));
    } else {
        parts.append(part(key, stop, QStringLiteral("Apple Music"), 0,
                          [apple, artist, stop] { return apple->artistPhotos(artist, stop); }));
        if (withSpotify) {
            SpotifyArt* spotify = spotify_.get();
            const Run photos = [spotify, artist, stop] { return spotify->artistPhotos(artist, stop); };
            parts.append(part(key, stop, QStringLiteral("Spotify"), 1,
                              [this, photos, stop] { return spotifyPaused(photos, stop); }));
        }
        MusicBrainzArt* musicBrainz = musicBrainz_.get();
        parts.append(part(key, stop, QStringLiteral("MusicBrainz"), 2,
                          [musicBrainz, artist, stop] { return musicBrainz->artistPhotos(artist, stop); }));
    }
    return made(std::move(parts), stop);
}

std::unique_ptr<ArtworkSearch> ArtworkFinder::searchBackgrounds(QString artist) {
    const QString key = backgroundKey(artist);
    auto stop = std::make_shared<ArtworkStop>();
    QList<ArtworkPart> parts;
    if (searchesSpotify()) {
        SpotifyArt* spotify = spotify_.get();
        const Run headers = [spotify, artist, stop] { return spotify->artistHeaders(artist, stop); };
        parts.append(part(key, stop, QStringLiteral("Spotify"), 0, [this, headers, stop] { return spotifyPaused(headers, stop); }));
    }
    return made(std::move(parts), stop);
}

void ArtworkFinder::report(const ArtworkSearch& search) {
    if (closed_ || search.stopped() || !errorHook_) return;
    const QList<ArtworkPart>& parts = search.parts();
    const auto unreachable = [](const ArtworkPart& part) {
        if (!part.error) return false;
        try {
            std::rethrow_exception(part.error);
        } catch (const ArtworkSearchError& error) {
            return error.connectionFailure();
        } catch (...) {
            return false;
        }
    };
    const auto userFacing = [](const ArtworkPart& part) {
        try {
            std::rethrow_exception(part.error);
        } catch (const ArtworkSearchError&) {
            return true;
        } catch (...) {
            return false;
        }
    };
    for (const ArtworkPart& part : parts) {
        if (!part.error || userFacing(part)) continue;
        bool othersUnreachable = parts.size() > 1;
        for (const ArtworkPart& other : parts)
            if (&other != &part && !unreachable(other)) othersUnreachable = false;
        if (othersUnreachable) continue;
        errorHook_(part.name, part.error, part.stack);
    }
}

void ArtworkFinder::warm() {
    if (closed_ || !searchesSpotify()) return;
    ks::runDetached(spotify_->warm(), QStringLiteral("artwork warm-up: "));
}

void ArtworkFinder::close() {
    if (closed_) return;
    closed_ = true;
    http_.close();
    if (apple_) apple_->close();
    if (youTubeMusic_) youTubeMusic_->close();
    if (spotify_) spotify_->close();
}

QCoro::Task<std::optional<ArtistHit>> ArtworkFinder::artistNamed(QString name) {
    KeptTasks<std::optional<ArtistHit>>::Compute lookUp = [this, name] { return lookUpArtist(name.trimmed()); };
    co_return co_await artistsNamed_.kept(foldName(name), std::move(lookUp));
}

QCoro::Task<std::optional<ArtistHit>> ArtworkFinder::lookUpArtist(QString name) {
    const MusicBrainzArt::Query query{{QStringLiteral("query"), QStringLiteral("artist:") + phrase(name)},
                                      {QStringLiteral("limit"), QStringLiteral("5")}};
    const nlohmann::json answer = co_await musicBrainz_->musicBrainz(QStringLiteral("artist"), query);
    for (const ArtistHit& hit : rankArtists(answer, name))
        if (hit.grade == valueOf(NameMatch::exact)) co_return hit;
    co_return std::nullopt;
}

QCoro::Task<std::optional<ReleaseGroupPick>> ArtworkFinder::bestAlbumOf(QString artistId) {
    const MusicBrainzArt::Query query{{QStringLiteral("artist"), artistId},
                                      {QStringLiteral("type"), QStringLiteral("album")},
                                      {QStringLiteral("inc"), QStringLiteral("ratings")},
                                      {QStringLiteral("limit"), QStringLiteral("100")}};
    const nlohmann::json answer = co_await musicBrainz_->musicBrainz(QStringLiteral("release-group"), query);
    co_return bestStudioAlbum(answer);
}

QCoro::Task<ReleaseTracks> ArtworkFinder::releaseTracks(QString releaseGroupId) {
    const MusicBrainzArt::Query query{{QStringLiteral("release-group"), releaseGroupId},
                                      {QStringLiteral("status"), QStringLiteral("official")},
                                      {QStringLiteral("inc"), QStringLiteral("recordings")},
                                      {QStringLiteral("limit"), QStringLiteral("25")}};
    const nlohmann::json answer = co_await musicBrainz_->musicBrainz(QStringLiteral("release"), query);
    co_return releaseTracksOf(answer);
}

QCoro::Task<QList<ReleaseLink>> ArtworkFinder::releaseLinks(QString releaseGroupId) {
    const MusicBrainzArt::Query query{{QStringLiteral("release-group"), releaseGroupId},
                                      {QStringLiteral("status"), QStringLiteral("official")},
                                      {QStringLiteral("inc"), QStringLiteral("url-rels")},
                                      {QStringLiteral("limit"), QStringLiteral("100")}};
    const nlohmann::json answer = co_await musicBrainz_->musicBrainz(QStringLiteral("release"), query);
    co_return releaseLinksOf(answer);
}

} // namespace app

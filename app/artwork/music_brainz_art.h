#pragma once

#include "app/artwork/artwork_http.h"
#include "app/artwork/artwork_search.h"
#include "app/artwork/artwork_services.h"
#include "app/artwork/music_brainz_hits.h"
#include "app/artwork/rate_limiter.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace app {

// The MusicBrainz part of the artwork search: album covers from the Cover Art Archive for the
// release groups that match, and artist photos from Wikimedia Commons that the artist's MusicBrainz
// links name. Each service's requests go one at a time, MusicBrainz's at least 1.1 s apart.
class MusicBrainzArt {
public:
    static constexpr qint64 musicBrainzGapMs = 1'100;
    static constexpr int timeoutMs = 15'000;
    static constexpr qint64 longestBusyWaitMs = 10'000;

    using Query = QList<std::pair<QString, QString>>;

    MusicBrainzArt(ArtworkServices services, HttpHeaders headers, ArtworkHttp& http, ks::Clock& clock);

    // A MusicBrainz answer below "/ws/2/". Busy answers (429, 503) are tried again twice, after
    // the time the answer asks for (at most 10 s) or 2 s and then 4 s. A stopped search ends at
    // its next turn with TaskSkipped.
    QCoro::Task<nlohmann::json> musicBrainz(QString entity, Query query, std::shared_ptr<ArtworkStop> stop = {});

    QCoro::Task<ArtworkCandidates> albumCovers(QString artist, QString album, std::shared_ptr<ArtworkStop> stop);
    QCoro::Task<ArtworkCandidates> artistPhotos(QString artist, std::shared_ptr<ArtworkStop> stop);

    // The author and the usage terms of a Commons file, from its "extmetadata", as plain text.
    static std::optional<QString> credit(const nlohmann::json& metadata);
    // The text with the character references of markup written out, in one pass.
    static QString unescape(const QString& text);
    // The body as a JSON object: strict UTF-8 and JSON, or "The artwork service sent something
    // unreadable."; a top level that is not an object is an AnswerShapeError.
    static nlohmann::json decode(const QByteArray& body);

private:
    struct Files;

    QCoro::Task<HttpAnswer> get(QUrl url);
    QCoro::Task<std::optional<nlohmann::json>> getJson(QUrl url, bool allowMissing = false);
    QCoro::Task<std::optional<nlohmann::json>> limited(RateLimiter& limiter, QUrl url, bool allowMissing,
                                                       std::shared_ptr<ArtworkStop> stop);
    QCoro::Task<void> photosOf(ArtistHit hit, std::shared_ptr<Files> files, std::shared_ptr<ArtworkStop> stop);

    ArtworkServices services_;
    HttpHeaders headers_;
    ArtworkHttp& http_;
    ks::Clock& clock_;
    RateLimiter musicBrainzLimiter_;
    RateLimiter coverArtLimiter_;
    RateLimiter wikimediaLimiter_;
};

} // namespace app

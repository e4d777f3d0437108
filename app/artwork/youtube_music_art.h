#pragma once

#include "app/artwork/artwork_http.h"
#include "app/artwork/artwork_search.h"
#include "app/artwork/artwork_services.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The YouTube Music part of album searches: one search of the service's web API for albums, its
// result rows graded against the album and the artist, the covers of the best four at full size.
class YouTubeMusicArt {
public:
    static constexpr int timeoutMs = 15'000;
    // The web client the API answers; it refuses searches from other clients.
    static constexpr const char* clientVersion = "1.20261027.10.00";
    // The filter of the search that keeps albums only.
    static constexpr const char* albumsOnly = "EgWKAQIYAWoMEA4QChADEAQQCRAF";

    struct AlbumHit {
        QStringList artists;
        QString image; // the cover's address without its size
        QString title;
        std::optional<QString> year;
        friend bool operator==(const AlbumHit&, const AlbumHit&) = default;
    };

    // `userAgent` is the program's own, sent with every search.
    YouTubeMusicArt(ArtworkServices services, QString userAgent);

    // At most four covers. Fails with ArtworkSearchError, or ArtworkSourceError for "YouTube Music"
    // when the search is refused or its answer cannot be read.
    QCoro::Task<ArtworkCandidates> albumCovers(QString artist, QString album);
    void close() { http_.close(); }

    // The result rows of an answer, in document order; none when it has no tabs.
    static std::optional<QList<nlohmann::json>> items(const nlohmann::json& answer);
    static QList<AlbumHit> albumHits(const nlohmann::json& answer, const QString& album, const QString& artist,
                                     const QString& imageHostSuffix);
    static std::optional<QString> image(const nlohmann::json& row, const QString& imageHostSuffix);

private:
    QCoro::Task<nlohmann::json> search(QString query);

    ArtworkServices services_;
    QString userAgent_;
    ArtworkHttp http_;
};

} // namespace app

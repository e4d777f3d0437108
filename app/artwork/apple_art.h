#pragma once

#include "app/artwork/artwork_http.h"
#include "app/artwork/artwork_search.h"
#include "app/artwork/artwork_services.h"
#include "app/artwork/window_limiter.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace app {

// The Apple Music part of the artwork search: album covers from the iTunes Search API at 3000
// pixels, and artist photos from the preview picture of each matching artist's Apple Music page.
// The API's requests count against the WindowLimiter it shares with the Apple previews.
class AppleArt {
public:
    static constexpr int timeoutMs = 15'000;
    using Query = QList<std::pair<QString, QString>>;

    // `country` gives the store to search; by default the system locale's.
    AppleArt(ArtworkServices services, WindowLimiter& limiter, std::function<QString()> country = {});

    QCoro::Task<ArtworkCandidates> albumCovers(QString artist, QString album, std::shared_ptr<ArtworkStop> stop);
    QCoro::Task<ArtworkCandidates> artistPhotos(QString artist, std::shared_ptr<ArtworkStop> stop);
    void close() { http_.close(); }

    // The store country of the system locale: its region when that is two letters, else "US".
    static QString country();
    static QString countryOfLocale(const QString& localeName);

    static QList<nlohmann::json> albumHits(const nlohmann::json& results, const QString& album, const QString& artist);
    static QList<nlohmann::json> artistHits(const nlohmann::json& results, const QString& artist);
    // The address of the same picture at `pixels` square, when its last segment names a size.
    static std::optional<QUrl> sized(const QUrl& address, int pixels);
    // Whether a page's preview picture is an artist's photo.
    static bool artistPhoto(const QUrl& address);

private:
    QCoro::Task<nlohmann::json> search(Query query, std::shared_ptr<ArtworkStop> stop,
                                       std::optional<QString> inStore = std::nullopt);
    QCoro::Task<HttpAnswer> ask(QUrl url);

    ArtworkServices services_;
    WindowLimiter& limiter_;
    std::function<QString()> country_;
    ArtworkHttp http_;
};

} // namespace app

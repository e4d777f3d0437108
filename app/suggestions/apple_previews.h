#pragma once

#include "app/artwork/artwork_http.h"
#include "app/artwork/kept_tasks.h"
#include "app/artwork/window_limiter.h"
#include "app/suggestions/suggestion.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>

namespace app {

// The track lists of suggested albums with their 30-second previews, from the iTunes Search API:
// the album found by the artist and its title (or among the artist's albums when the combined
// search misses it), or without an album the artist's popular songs. Its requests count against
// the WindowLimiter shared with the Apple artwork search. Listings are kept per folded artist and
// album while they do not fail. Used on the UI thread only.
class ApplePreviews : public QObject {
    Q_OBJECT

public:
    static constexpr int timeoutMs = 15'000;
    static constexpr int mostPopular = 10;
    using Query = QList<std::pair<QString, QString>>;

    // `country` gives the store; by default the system locale's. The limiter must outlive this.
    ApplePreviews(QUrl searchHost, WindowLimiter& limiter, std::function<QString()> country = {},
                  QObject* parent = nullptr);
    ~ApplePreviews() override;

    // None when nothing matches; a blank album counts as none. Fails with ApplePreviewError.
    QCoro::Task<std::optional<AlbumListing>> listing(QString artist, std::optional<QString> album);
    // Ends the requests under way; later ones fail.
    void close() { http_.close(); }

    // The album among search results that best matches the artist and the title: an equal title
    // wins at once, else the best grade of the titles without their edition marks.
    static std::optional<nlohmann::json> pick(const nlohmann::json& results, const QString& artist, const QString& album);
    // One song of an answer; `numbered` keeps its disc and track numbers. Its clip is kept when it
    // is an https address, or one of the search host itself (`searchHost`).
    static ListedTrack trackOf(const nlohmann::json& song, bool numbered, const QUrl& searchHost = {});

private:
    QCoro::Task<nlohmann::json> get(QString path, Query query);
    QCoro::Task<HttpAnswer> ask(QUrl url);
    QCoro::Task<std::optional<AlbumListing>> album(QString artist, QString album);
    QCoro::Task<nlohmann::json> albumsOf(QString artist);
    QCoro::Task<std::optional<AlbumListing>> popular(QString artist);

    QUrl searchHost_;
    WindowLimiter& limiter_;
    std::function<QString()> country_;
    ArtworkHttp http_;
    KeptTasks<std::optional<AlbumListing>> listings_;
};

} // namespace app

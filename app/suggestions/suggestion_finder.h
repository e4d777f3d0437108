#pragma once

#include "app/artwork/artwork_http.h"
#include "app/artwork/kept_tasks.h"
#include "app/artwork/rate_limiter.h"
#include "app/suggestions/suggestion.h"
#include "app/suggestions/suggestion_search.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class ArtworkFinder;

// Where the suggestion services answer; tests point them at servers of their own.
struct SuggestionHosts {
    QUrl listenBrainzApi = QUrl(QStringLiteral("https://api.listenbrainz.org"));
    QUrl listenBrainzLabs = QUrl(QStringLiteral("https://labs.api.listenbrainz.org"));
    QUrl coverArtArchive = QUrl(QStringLiteral("https://coverartarchive.org"));
};

// Finds artists like a playlist's that the user does not have: each seed artist is found on
// MusicBrainz, its similar artists are asked of ListenBrainz and ranked across the seeds, and then
// each pick gains the album it is known for (the most listened on ListenBrainz, else its studio
// album with most votes on MusicBrainz). It also tells the names of artists like one artist (for
// radio mixes), the track list of a suggested album and where it can be listened to. Lookups are
// kept for the life of the finder. Used on the UI thread only; made once at start.
class SuggestionFinder : public QObject {
    Q_OBJECT

public:
    static constexpr int mostSeeds = 4;
    static constexpr int mostSimilarPerSeed = 50;
    static constexpr int mostPicks = 8;
    static constexpr int timeoutMs = 15'000;
    static constexpr qint64 listenBrainzGapMs = 1'000;
    static constexpr qint64 longestBusyWaitMs = 10'000;
    // The similarity data set that ListenBrainz is asked for.
    static constexpr const char* algorithm =
        "session_based_days_7500_session_300_contribution_5_threshold_10_limit_100_filter_True_skip_30";

    // Waits that long; by default a timer of the clock.
    using Delay = std::function<QCoro::Task<void>(qint64 ms)>;

    // One artist that ListenBrainz finds similar to another.
    struct Similar {
        QString artistId;
        QString name;
        qint64 score = 0;

        friend bool operator==(const Similar&, const Similar&) = default;
    };
    // A seed that was found, with its similar artists (best first).
    struct SeedAnswer {
        SuggestionSeed seed;
        QString artistId;
        QList<Similar> similar;
    };

    // `builtInToken` is sent to ListenBrainz while the user has no token of their own; empty for
    // none. The artwork finder must outlive the finder.
    SuggestionFinder(ArtworkFinder& artwork, SuggestionHosts hosts, QString builtInToken, ks::Clock& clock,
                     Delay delay = {}, QObject* parent = nullptr);
    ~SuggestionFinder() override;

    // The user's own ListenBrainz token (trimmed; blank counts as none).
    void setPersonToken(std::optional<QString> token);
    // The token ListenBrainz is sent now, if any.
    std::optional<QString> tokenInUse() const { return tokenInUse_; }

    // Up to four seed artists, the most frequent first (ties in the order met), after cutting
    // featuring tails and leaving out placeholders ("Various Artists", "Unknown", …). Each seed
    // keeps the spelling it was first met in; the weights are the seeds' shares of their tracks.
    static QList<SuggestionSeed> seedsOf(const QStringList& artistNames);
    // The name without a featuring tail ("A feat. B" gives "A"), trimmed.
    static QString withoutFeaturing(const QString& name);
    // Whether a folded name is one of the placeholders that stand for no artist.
    static bool isPlaceholder(const QString& folded);
    // At most eight picks from the seeds' similar artists, leaving out the excluded folded names
    // and the seeds: each pick is the candidate that is most relevant to the seeds, and every pick
    // halves the pull of its main seed so that the other seeds get their turn.
    static QList<Suggestion> picks(const QList<SeedAnswer>& seeds, const QSet<QString>& excluded);

    // Starts a search from the seeds of the names (one a track), leaving out the owned names
    // (folded) and the seeds. It tells the picks first, then the list again each time a pick
    // gains its album. Without seeds it tells one empty list. It fails with the failure recorded
    // last when no seed gave an answer.
    std::unique_ptr<SuggestionSearch> suggest(QStringList artistNames, QCoro::Task<QSet<QString>> owned);
    // The names of the artists like this one, best first; empty when nothing is found or a service
    // fails.
    QCoro::Task<QStringList> similarArtistNames(QString artist);
    // The track list of the suggestion's album from MusicBrainz (no previews); none without an
    // album or tracks. Fails with SuggestionError.
    QCoro::Task<std::optional<AlbumListing>> listingOf(Suggestion suggestion);
    // The album's page on each service that its releases link to; empty without an album. Fails
    // with SuggestionError.
    QCoro::Task<QMap<ListenService, QUrl>> listenPages(Suggestion suggestion);
    // The album's page on that service when one is known, else the service's search page.
    QCoro::Task<QUrl> listenLink(Suggestion suggestion, ListenService service);

    // The similar artists of a ListenBrainz answer, best first.
    static QList<Similar> similarOf(const nlohmann::json& answer);
    // The wait before the next try after a busy answer to the `attempt`th try (from 1).
    static qint64 busyWaitMs(const HttpAnswer& answer, int attempt);

private:
    struct TopAlbum {
        QString releaseGroupId;
        QString title;
        std::optional<QString> cover;
    };
    struct Recorded;

    QCoro::Task<void> search(QPointer<SuggestionSearch> search, QList<SuggestionSeed> seeds,
                             QCoro::Task<QSet<QString>> owned);
    QCoro::Task<std::optional<SeedAnswer>> answerOf(SuggestionSeed seed, std::shared_ptr<Recorded> recorded);
    QCoro::Task<std::optional<nlohmann::json>> listenBrainz(QUrl address, bool allowMissing = false);
    QCoro::Task<HttpAnswer> listenBrainzOnce(QUrl address, std::optional<QString> token);
    QCoro::Task<QList<Similar>> similarTo(QString artistId);
    QCoro::Task<QList<Similar>> askSimilar(QString artistId);
    QCoro::Task<std::optional<TopAlbum>> topAlbum(QString artistId);
    QCoro::Task<std::optional<TopAlbum>> findTopAlbum(QString artistId);
    QCoro::Task<std::optional<AlbumListing>> listMusicBrainz(QString releaseGroupId);
    QCoro::Task<QMap<ListenService, QUrl>> findListenPages(QString releaseGroupId);
    QCoro::Task<std::optional<TopAlbum>> listenedAlbum(QString artistId);
    QCoro::Task<std::optional<TopAlbum>> studioAlbum(QString artistId);
    QUrl coverArt(const QString& path) const;

    ArtworkFinder& artwork_;
    SuggestionHosts hosts_;
    std::optional<QString> builtInToken_;
    std::optional<QString> personToken_;
    std::optional<QString> tokenInUse_;
    Delay delay_;
    ArtworkHttp http_;
    RateLimiter limiter_;
    KeptTasks<QList<Similar>> similar_;
    KeptTasks<std::optional<TopAlbum>> topAlbums_;
    KeptTasks<QMap<ListenService, QUrl>> listenPages_;
    KeptTasks<std::optional<AlbumListing>> listings_;
};

} // namespace app

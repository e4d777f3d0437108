#pragma once

#include "app/artwork/rate_limiter.h"
#include "app/suggestions/suggestion_finder.h"
#include "app/suggestions/web_json.h"
#include "ks_core/base/clock.h"

#include <QHash>
#include <QPointer>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace app {

struct SuggestionServices {
    // Where the services answer; tests point these at a server of their own.
    QUrl listenBrainz = QUrl(QStringLiteral("https://labs.api.listenbrainz.org"));
    QUrl musicBrainz = QUrl(QStringLiteral("https://musicbrainz.org"));
    QUrl coverArt = QUrl(QStringLiteral("https://coverartarchive.org"));
    QString userAgent = QStringLiteral("Kestrand/dev (https://kestrand.example)");
    // MusicBrainz asks for at most one request a second.
    qint64 musicBrainzGapMs = 1000;
};

// The suggestions of ListenBrainz and MusicBrainz: each seed is looked up on MusicBrainz, its
// similar artists are asked of ListenBrainz, and each suggestion's top album (the first album
// MusicBrainz lists for it, with its Cover Art Archive picture) is then looked up one after
// another. Album pages and track lists are kept per release group once they were read.
class ListenBrainzSuggestions final : public SuggestionFinder {
    Q_OBJECT

public:
    // The similarity data set that ListenBrainz is asked for.
    static constexpr const char* algorithm =
        "session_based_days_7500_session_300_contribution_5_threshold_10_limit_100_filter_True_skip_30";

    ListenBrainzSuggestions(SuggestionServices services, ks::Clock& clock, QObject* parent = nullptr);
    ~ListenBrainzSuggestions() override;

    std::unique_ptr<SuggestionSearch> suggest(QStringList artistNames, QCoro::Task<QSet<QString>> owned) override;
    QCoro::Task<QMap<ListenService, QUrl>> listenPages(Suggestion suggestion) override;
    QCoro::Task<QUrl> listenLink(Suggestion suggestion, ListenService service) override;
    QCoro::Task<std::optional<AlbumListing>> listingOf(Suggestion suggestion) override;

    // The service an address of a MusicBrainz link leads to, if it is one of them.
    static std::optional<ListenService> serviceOf(const QUrl& page);

private:
    struct Similar {
        QString artistId;
        QString name;
        double score = 0;
    };

    QCoro::Task<void> search(QPointer<SuggestionSearch> search, QList<SuggestionSeed> seeds,
                             QCoro::Task<QSet<QString>> owned);
    QCoro::Task<std::optional<QString>> artistIdOf(QString name);
    QCoro::Task<QList<Similar>> similarTo(QString artistId);
    QCoro::Task<std::optional<Suggestion>> withTopAlbum(Suggestion suggestion);
    // A MusicBrainz answer, one request at a time at the service's pace.
    QCoro::Task<nlohmann::json> musicBrainz(QString path, QList<std::pair<QString, QString>> query);

    SuggestionServices services_;
    WebJson web_;
    WebJson listenBrainzWeb_;
    RateLimiter limiter_;
    QHash<QString, QMap<ListenService, QUrl>> pages_;
    QHash<QString, std::optional<AlbumListing>> listings_;
};

} // namespace app

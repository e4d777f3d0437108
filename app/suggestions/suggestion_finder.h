#pragma once

#include "app/suggestions/suggestion.h"
#include "app/suggestions/suggestion_search.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace app {

// Finds artists like a playlist's that the user does not have, the albums they are known for,
// where those albums can be listened to and what tracks they hold. Used on the UI thread only.
class SuggestionFinder : public QObject {
    Q_OBJECT

public:
    static constexpr int mostSeeds = 4;
    static constexpr int mostSuggestions = 16;

    using QObject::QObject;

    // Up to four seed artists, the most frequent first (ties in the order met), after cutting
    // featuring credits and leaving out names that fold to "various artists", "various",
    // "unknown artist", "unknown" or "va". Each seed keeps the spelling it was first met in.
    static QList<SuggestionSeed> seedsOf(const QStringList& artistNames);
    // The name before a featuring credit ("A feat. B" gives "A").
    static QString withoutFeaturing(const QString& name);

    // Starts a search from the seeds of the names, leaving out the owned names (folded) and the
    // seeds themselves. Without seeds the search tells an empty list once. It fails with the
    // lookup's message when no seed gave an answer and a lookup failed.
    virtual std::unique_ptr<SuggestionSearch> suggest(QStringList artistNames, QCoro::Task<QSet<QString>> owned) = 0;
    // The album's page on each service that MusicBrainz links it to (none without a top album).
    // Fails with SuggestionError.
    virtual QCoro::Task<QMap<ListenService, QUrl>> listenPages(Suggestion suggestion) = 0;
    // The album's page on that service when one is known, else the service's search page for the
    // artist's name and the album title.
    virtual QCoro::Task<QUrl> listenLink(Suggestion suggestion, ListenService service) = 0;
    // The track list of the top album's release; none without a top album or tracks. Fails with
    // SuggestionError.
    virtual QCoro::Task<std::optional<AlbumListing>> listingOf(Suggestion suggestion) = 0;

    // The search page of a service for a text.
    static QUrl searchPage(ListenService service, const QString& text);
};

// Lists a suggested album's tracks with their 30-second previews from the Apple store, or an
// artist's popular tracks without an album. Used on the UI thread only.
class ApplePreviews : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // None when nothing matches. Fails with ApplePreviewError.
    virtual QCoro::Task<std::optional<AlbumListing>> listing(QString artist, std::optional<QString> album) = 0;
};

} // namespace app

/*
 * Finds album covers and artist photos by chaining web answers. Both searches start with
 * musicBrainz(), whose answer goes to rankAlbums or rankArtists, and only the best few hits lead
 * to further requests. Album hits are looked up one by one in the cover archive, while artist hits
 * first gather file names in a shared Files and then get the details of those files in one
 * request. Each request passes through the limiter of its service, which is also handed the check
 * for a stop. An ArtworkSearchError from one hit is held back while the other hits are tried.
 */
#include "app/artwork/music_brainz_art.h"

#include "app/artwork/answer_reading.h"
#include "app/artwork/artwork_errors.h"
#include "app/artwork/name_match.h"
#include "ks_core/base/bounded_json.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace app {

namespace {

// The returned check shares ownership of the stop, so it can still be asked after the caller has
// let go of it. Without a stop the function is empty.
std::function<bool()> skipWhenStopped(const std::shared_ptr<ArtworkStop>& stop) {
    if (!stop) return {};
    return [stop] { return stop->stopped(); };
}

// Only a plain http scheme is changed; an address with another scheme, or none, stays as it is.
QUrl secured(const QString& address) {
    QUrl url(address);
    if (url.scheme() == QLatin1String("http")) url.setScheme(QStringLiteral("https"));
    return url;
}

} // namespace

// The picture files of an artist search, in the order found, each with the hit that named it first.
struct MusicBrainzArt::Files {
    QList<std::pair<QString, ArtistHit>> named;
    QSet<QString> seen;

    // The first hit to name a file keeps it. Hits arrive in rank order, so a picture shared by two
    // artists is captioned with the better match.
    void add(const QString& file, const ArtistHit& hit) {
        if (seen.contains(file)) return;
        seen.insert(file);
        named.append({file, hit});
    }
};

// Each service has its own limiter, and only MusicBrainz gets a gap between requests. The http and
// clock objects are held by reference and must outlive this one.
MusicBrainzArt::MusicBrainzArt(ArtworkServices services, HttpHeaders headers, ArtworkHttp& http, ks::Clock& clock)
    : services_(std::move(services)), headers_(std::move(headers)), http_(http), clock_(clock),
      musicBrainzLimiter_(musicBrainzGapMs, clock), coverArtLimiter_(0, clock), wikimediaLimiter_(0, clock) {}

nlohmann::json MusicBrainzArt::decode(const QByteArray& body) {
    const ArtworkSearchError unreadable(QStringLiteral("The artwork service sent something unreadable."), false);
    nlohmann::json parsed;
    try {
        parsed = ks::BoundedJson::parse<nlohmann::json>(body);
    } catch (const ks::UnreadableJson&) {
        throw unreadable;
    }
    // Callers look up members by name, so a list or a bare number at the top is refused here once
    // for all of them.
    if (!parsed.is_object()) throw AnswerShapeError("the answer is not an object");
    return parsed;
}

// Whatever its status, an answer is returned for the caller to judge. An oversized body becomes
// the same error that decode throws for broken JSON.
QCoro::Task<HttpAnswer> MusicBrainzArt::get(QUrl url) {
    try {
        co_return co_await http_.get(url, headers_, timeoutMs);
    } catch (const AnswerTooLarge&) {
        throw ArtworkSearchError(QStringLiteral("The artwork service sent something unreadable."), false);
    }
}

// An empty result means one thing, a 404 that the caller allowed. With allowMissing false this
// either returns a value or throws.
QCoro::Task<std::optional<nlohmann::json>> MusicBrainzArt::getJson(QUrl url, bool allowMissing) {
    const HttpAnswer answer = co_await get(url);
    if (answer.status == 404 && allowMissing) co_return std::nullopt;
    if (answer.status == 200) co_return decode(answer.body);
    throw ArtworkSearchError(QStringLiteral("%1 answered %2.").arg(url.host()).arg(answer.status), false);
}

QCoro::Task<std::optional<nlohmann::json>> MusicBrainzArt::limited(RateLimiter& limiter, QUrl url, bool allowMissing,
                                                                   std::shared_ptr<ArtworkStop> stop) {
    // This lambda is not a coroutine itself: it passes url by value to getJson, whose own frame
    // keeps the copy while the request runs.
    std::function<QCoro::Task<std::optional<nlohmann::json>>()> ask = [this, url, allowMissing] {
        return getJson(url, allowMissing);
    };
    std::function<bool()> skip = skipWhenStopped(stop);
    co_return co_await limiter.run(std::move(ask), std::move(skip));
}

QCoro::Task<nlohmann::json> MusicBrainzArt::musicBrainz(QString entity, Query query, std::shared_ptr<ArtworkStop> stop) {
    query.append({QStringLiteral("fmt"), QStringLiteral("json")});
    const QUrl url = serviceAddress(services_.musicBrainz, QStringLiteral("/ws/2/") + entity, query);
    for (int attempt = 0;; ++attempt) {
        // Both functions are built anew for each attempt, since run takes them over by move.
        std::function<QCoro::Task<HttpAnswer>()> ask = [this, url] { return get(url); };
        std::function<bool()> skip = skipWhenStopped(stop);
        // Only the request takes a turn at the limiter. The sleep below comes after that turn, and
        // the next attempt has to queue again.
        const HttpAnswer answer = co_await musicBrainzLimiter_.run(std::move(ask), std::move(skip));
        if (answer.status == 200) co_return decode(answer.body);
        if (answer.status != 429 && answer.status != 503)
            throw ArtworkSearchError(QStringLiteral("MusicBrainz could not search (%1).").arg(answer.status), false);
        // Attempts count from 0, so the third busy answer ends the loop without another wait.
        if (attempt == 2) throw ArtworkSearchError(QStringLiteral("MusicBrainz is busy. Try again in a minute."), false);
        // The wait doubles: 1000 << 1 is 2000 ms after the first busy answer, 1000 << 2 is 4000 ms
        // after the second.
        qint64 waitMs = qint64(1000) << (attempt + 1);
        bool whole = false;
        const qint64 asked = QString::fromLatin1(answer.header("retry-after")).trimmed().toLongLong(&whole);
        // A value that is negative or not a whole number, such as a date, leaves the doubled wait
        // in place. 3 gives 3000 ms, 0 gives no pause, and 60 is cut from 60000 to 10000 ms.
        if (whole && asked >= 0) waitMs = std::min(asked * 1000, longestBusyWaitMs);
        co_await clock_.sleep(waitMs);
    }
}

// Searches with the edition stripped from the title, then asks for the covers of at most five
// ranked release groups, one after another. Candidates keep that rank order, and one group can
// give several. No matching group means an empty list, not an error.
QCoro::Task<ArtworkCandidates> MusicBrainzArt::albumCovers(QString artist, QString album, std::shared_ptr<ArtworkStop> stop) {
    QString text = QStringLiteral("releasegroup:") + phrase(stripEdition(album));
    // A blank artist adds no clause, in step with rankAlbums, which then lets every artist pass.
    if (!artist.trimmed().isEmpty()) text += QStringLiteral(" AND artist:") + phrase(artist.trimmed());
    const Query search{{QStringLiteral("query"), text}, {QStringLiteral("limit"), QStringLiteral("10")}};
    const nlohmann::json answer = co_await musicBrainz(QStringLiteral("release-group"), search, stop);
    QList<AlbumHit> hits = rankAlbums(answer, album, artist);
    if (hits.size() > 5) hits.resize(5);
    ArtworkCandidates candidates;
    bool answered = false;
    bool allUnreachable = true;
    std::optional<ArtworkSearchError> lastFailure;
    for (const AlbumHit& hit : hits) {
        const QUrl address = serviceAddress(services_.coverArtArchive, QStringLiteral("/release-group/") +
                                                                            QString::fromLatin1(QUrl::toPercentEncoding(hit.id)));
        std::optional<nlohmann::json> covers;
        try {
            covers = co_await limited(coverArtLimiter_, address, true, stop);
        } catch (const ArtworkSearchError& failure) {
            // One failure of another kind is enough to clear this for the whole search.
            if (!failure.connectionFailure()) allUnreachable = false;
            lastFailure = failure;
            continue;
        }
        // Set before the check for an empty result: a 404 is an answer too, so an album without
        // covers gives an empty list and not an error.
        answered = true;
        if (!covers) continue;
        const nlohmann::json* images = answer::list(*covers, "images");
        if (!images) continue;
        for (const nlohmann::json& element : *images) {
            const nlohmann::json& image = answer::object(element);
            bool front = false;
            if (const nlohmann::json* flag = answer::member(image, "front"); flag && flag->is_boolean()) front = flag->get<bool>();
            // Either the flag or the types can mark a front cover, so an image whose flag is
            // missing or false can still pass.
            if (const nlohmann::json* types = answer::list(image, "types"))
                for (const nlohmann::json& type : *types)
                    if (type.is_string() && type.get<std::string>() == "Front") front = true;
            const std::optional<QString> full = answer::textIf(answer::member(image, "image"));
            if (!front || !full) continue;
            QString thumb = *full;
            // The sizes are tried in order of preference. An image with none of them keeps its
            // full address as the thumbnail.
            for (const char* size : {"500", "large", "250", "small"}) {
                if (const auto found = answer::textIf(answer::at(image, {"thumbnails", size}))) {
                    thumb = *found;
                    break;
                }
            }
            QString caption = hit.title;
            if (hit.year) caption += QStringLiteral(" · ") + *hit.year;
            candidates.append(ks::ArtworkCandidate{QStringLiteral("Cover Art Archive"), secured(thumb), secured(*full),
                                                   std::nullopt, std::nullopt, caption, std::nullopt});
        }
    }
    // Without hits no covers were asked for, so there is no failure to report.
    if (!hits.isEmpty() && !answered) {
        // Every kept release group failed: the connection is to blame only when it was every time.
        if (allUnreachable || !lastFailure) throw ArtworkSearchError::unreachable();
        throw *lastFailure;
    }
    co_return candidates;
}

// Works in two stages: photosOf collects file names for at most two artists, then a single Commons
// request describes the first six files.
QCoro::Task<ArtworkCandidates> MusicBrainzArt::artistPhotos(QString artist, std::shared_ptr<ArtworkStop> stop) {
    const Query search{{QStringLiteral("query"), QStringLiteral("artist:") + phrase(artist.trimmed())},
                       {QStringLiteral("limit"), QStringLiteral("5")}};
    const nlohmann::json answer = co_await musicBrainz(QStringLiteral("artist"), search, stop);
    QList<ArtistHit> hits = rankArtists(answer, artist);
    if (hits.size() > 2) hits.resize(2);
    // photosOf adds names as it goes, so those found before it throws are still used.
    auto files = std::make_shared<Files>();
    std::optional<ArtworkSearchError> remembered;
    for (const ArtistHit& hit : hits) {
        try {
            co_await photosOf(hit, files, stop);
        } catch (const ArtworkSearchError& failure) {
            // Thrown later only if no artist gave a file; a second failure replaces the first.
            remembered = failure;
        }
    }
    if (files->named.isEmpty()) {
        if (remembered) throw *remembered;
        co_return ArtworkCandidates{};
    }
    // These names go out in one request, and the same list later sets the order of the candidates.
    QList<std::pair<QString, ArtistHit>> asked = files->named.mid(0, 6);
    QStringList titles;
    for (const auto& [file, hit] : asked) titles.append(QStringLiteral("File:") + file);
    const Query imageInfo{{QStringLiteral("action"), QStringLiteral("query")},
                          {QStringLiteral("titles"), titles.join(QLatin1Char('|'))},
                          {QStringLiteral("prop"), QStringLiteral("imageinfo")},
                          {QStringLiteral("iiprop"), QStringLiteral("url|size|extmetadata")},
                          {QStringLiteral("iiurlwidth"), QStringLiteral("500")},
                          {QStringLiteral("iiextmetadatafilter"), QStringLiteral("Artist|LicenseShortName")},
                          {QStringLiteral("format"), QStringLiteral("json")},
                          {QStringLiteral("formatversion"), QStringLiteral("2")}};
    const QUrl address = serviceAddress(services_.commons, QStringLiteral("/w/api.php"), imageInfo);
    // No 404 is allowed and nothing is caught here, so a failure ends the search even though file
    // names were found.
    const std::optional<nlohmann::json> pages = co_await limited(wikimediaLimiter_, address, false, stop);
    QHash<QString, nlohmann::json> infoOf;
    if (pages) {
        if (const nlohmann::json* list = answer::at(*pages, {"query", "pages"})) {
            if (!list->is_array()) throw AnswerShapeError("\"pages\" is not a list");
            for (const nlohmann::json& element : *list) {
                const nlohmann::json& page = answer::object(element);
                const nlohmann::json* info = answer::list(page, "imageinfo");
                // A page without image details is passed over, and its file then drops out of the
                // result below.
                if (!info || info->empty()) continue;
                QString title = answer::text(page, "title").value_or(QString());
                // The names in Files have no prefix, so it must go for the lookup below to match:
                // "File:A b.jpg" becomes "A b.jpg".
                if (title.startsWith(QLatin1String("File:"))) title.remove(0, 5);
                infoOf.insert(title, answer::object(info->front()));
            }
        }
    }
    ArtworkCandidates candidates;
    // Walks the files asked for and not the pages answered, so the candidates follow the artists'
    // rank whatever order the pages came in.
    for (const auto& [file, hit] : asked) {
        const auto found = infoOf.constFind(file);
        if (found == infoOf.cend()) continue;
        const std::optional<QString> url = answer::textIf(answer::member(*found, "url"));
        if (!url) continue;
        // Without a scaled version the full picture serves as its own thumbnail.
        const QString thumb = answer::textIf(answer::member(*found, "thumburl")).value_or(*url);
        std::optional<qint64> width;
        std::optional<qint64> height;
        // A missing or non-integer size stays empty, and the candidate is kept all the same.
        if (const nlohmann::json* w = answer::member(*found, "width"); w && w->is_number_integer()) width = w->get<qint64>();
        if (const nlohmann::json* h = answer::member(*found, "height"); h && h->is_number_integer()) height = h->get<qint64>();
        const nlohmann::json* metadata = answer::member(*found, "extmetadata");
        QString caption = hit.name;
        if (hit.disambiguation) caption += QStringLiteral(" · ") + *hit.disambiguation;
        candidates.append(ks::ArtworkCandidate{QStringLiteral("Wikimedia Commons"), QUrl(thumb), QUrl(*url), width, height,
                                               caption, metadata ? credit(*metadata) : std::nullopt});
    }
    co_return candidates;
}

// A file is named either directly, by an image relation that links to Commons, or through a
// wikidata relation, which costs one more request for the P18 claims of that entity. Relations of
// other types are ignored.
QCoro::Task<void> MusicBrainzArt::photosOf(ArtistHit hit, std::shared_ptr<Files> files, std::shared_ptr<ArtworkStop> stop) {
    const Query links{{QStringLiteral("inc"), QStringLiteral("url-rels")}};
    const QString entity = QStringLiteral("artist/") + QString::fromLatin1(QUrl::toPercentEncoding(hit.id));
    const nlohmann::json answer = co_await musicBrainz(entity, links, stop);
    const nlohmann::json* relations = answer::list(answer, "relations");
    if (!relations) co_return;
    // The authority includes a port if the service address has one. Leaving out the scheme lets
    // http and https links both match.
    const QString commonsFiles = services_.commons.authority() + QStringLiteral("/wiki/File:");
    static const QRegularExpression wikidataEntity(QStringLiteral("^Q\\d+$"));
    for (const nlohmann::json& element : *relations) {
        const nlohmann::json& relation = answer::object(element);
        const QString resource = answer::textIf(answer::at(relation, {"url", "resource"})).value_or(QString());
        const QString type = answer::textIf(answer::member(relation, "type")).value_or(QString());
        if (type == QLatin1String("image") && resource.contains(commonsFiles)) {
            // 11 is the length of "/wiki/File:". A rest of "A_b%20c.jpg" is stored as "A b c.jpg".
            const QString name = resource.mid(resource.lastIndexOf(QStringLiteral("/wiki/File:")) + 11);
            files->add(QUrl::fromPercentEncoding(name.toUtf8()).replace(u'_', u' '), hit);
            continue;
        }
        if (type != QLatin1String("wikidata")) continue;
        // A resource ending in "/Q42" gives "Q42"; one without a slash is taken whole, as -1 + 1
        // is 0. The pattern then drops what is not an entity id.
        const QString id = resource.mid(resource.lastIndexOf(u'/') + 1);
        if (!wikidataEntity.match(id).hasMatch()) continue;
        const QUrl address = serviceAddress(services_.wikidata, QStringLiteral("/w/api.php"),
                                            {{QStringLiteral("action"), QStringLiteral("wbgetclaims")},
                                             {QStringLiteral("entity"), id},
                                             {QStringLiteral("property"), QStringLiteral("P18")},
                                             {QStringLiteral("format"), QStringLiteral("json")}});
        // If this throws, the remaining relations go unread, but names already added stay in
        // files.
        const std::optional<nlohmann::json> claims = co_await limited(wikimediaLimiter_, address, false, stop);
        const nlohmann::json* list = claims ? answer::at(*claims, {"claims", "P18"}) : nullptr;
        if (!list || !list->is_array()) continue;
        // Underscores become spaces here as well, so a file that an image relation also names is
        // recognised as a duplicate.
        for (const nlohmann::json& claim : *list)
            if (const auto file = answer::textIf(answer::at(claim, {"mainsnak", "datavalue", "value"})))
                files->add(QString(*file).replace(u'_', u' '), hit);
    }
}

// Tags become spaces, not nothing, so that words on both sides of one stay apart; runs of blanks
// are then reduced to one. The result is empty when neither key leaves any text.
std::optional<QString> MusicBrainzArt::credit(const nlohmann::json& metadata) {
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList parts;
    for (const char* key : {"Artist", "LicenseShortName"}) {
        const std::optional<QString> value = answer::textIf(answer::at(metadata, {key, "value"}));
        if (!value) continue;
        const QString plain = QString(*value).replace(markup, QStringLiteral(" ")).replace(blanks, QStringLiteral(" ")).trimmed();
        // Unescaping comes after the tags are removed, so an escaped angle bracket survives as
        // text and is not taken for the start of a tag.
        if (!plain.isEmpty()) parts.append(unescape(plain));
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QString MusicBrainzArt::unescape(const QString& text) {
    // One pattern covers all the references, so text just written out is not read again:
    // "&amp;lt;" gives "&lt;" and not "<".
    static const QRegularExpression reference(QStringLiteral("&(amp|quot|#039|#39|lt|gt);"));
    static const QHash<QString, QString> written{{QStringLiteral("amp"), QStringLiteral("&")},
                                                 {QStringLiteral("quot"), QStringLiteral("\"")},
                                                 {QStringLiteral("#039"), QStringLiteral("'")},
                                                 {QStringLiteral("#39"), QStringLiteral("'")},
                                                 {QStringLiteral("lt"), QStringLiteral("<")},
                                                 {QStringLiteral("gt"), QStringLiteral(">")}};
    QString result;
    qsizetype from = 0;
    QRegularExpressionMatchIterator matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // from is the end of the previous reference, so "a &amp; b" is put together from "a ", "&"
        // and " b".
        result += text.mid(from, match.capturedStart() - from);
        result += written.value(match.captured(1));
        from = match.capturedEnd();
    }
    // Without a match from is still 0, and this copies the whole text.
    result += text.mid(from);
    return result;
}

} // namespace app

#include "app/artwork/apple_art.h"

#include "app/artwork/answer_reading.h"
#include "app/artwork/artwork_errors.h"
#include "app/artwork/music_brainz_art.h"
#include "app/artwork/name_match.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

const QString appleMusic = QStringLiteral("Apple Music");
const QByteArray pageAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/141.0.0.0 Safari/537.36";

struct Ranked {
    nlohmann::json result;
    int score = 0;
};

QList<nlohmann::json> inOrder(QList<Ranked> ranked) {
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
    QList<nlohmann::json> results;
    for (const Ranked& one : ranked) results.append(one.result);
    return results;
}

QString textAt(const nlohmann::json& result, const char* key) {
    return answer::textIf(answer::member(result, key)).value_or(QString());
}

} // namespace

AppleArt::AppleArt(ArtworkServices services, WindowLimiter& limiter, std::function<QString()> country)
    : services_(std::move(services)), limiter_(limiter),
      country_(country ? std::move(country) : std::function<QString()>(&AppleArt::country)) {}

QString AppleArt::countryOfLocale(const QString& localeName) {
    // "de_DE", "en-GB.UTF-8", "es_419": the region follows the language.
    static const QRegularExpression region(QStringLiteral("^[A-Za-z]+[_-]([^._@]*)"));
    const QRegularExpressionMatch match = region.match(localeName);
    const QString code = match.hasMatch() ? match.captured(1) : QString();
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    return twoLetters.match(code).hasMatch() ? code.toUpper() : QStringLiteral("US");
}

QString AppleArt::country() { return countryOfLocale(QLocale::system().name()); }

std::optional<QUrl> AppleArt::sized(const QUrl& address, int pixels) {
    static const QRegularExpression sizedName(QStringLiteral("^\\d+x\\d+[a-z]*(-\\d+)?\\.(jpg|jpeg|png|webp)$"));
    QStringList segments = address.path().split(u'/');
    if (address.host().isEmpty() || segments.size() < 2 || !sizedName.match(segments.last()).hasMatch())
        return std::nullopt;
    segments.last() = QStringLiteral("%1x%1bb.jpg").arg(pixels);
    QUrl resized = address;
    resized.setPath(segments.join(u'/'));
    return resized;
}

bool AppleArt::artistPhoto(const QUrl& address) {
    const QStringList segments = address.path().split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < segments.size(); ++i)
        if (segments.at(i) == QLatin1String("thumb") &&
            (segments.at(i + 1).startsWith(QLatin1String("AMCArtistImages")) || segments.at(i + 1).startsWith(QLatin1String("Features"))))
            return true;
    return false;
}

QList<nlohmann::json> AppleArt::albumHits(const nlohmann::json& results, const QString& album, const QString& artist) {
    QList<Ranked> ranked;
    if (!results.is_array()) return {};
    for (const nlohmann::json& result : results) {
        if (!result.is_object()) continue;
        const auto title = answer::textIf(answer::member(result, "collectionName"));
        const auto by = answer::textIf(answer::member(result, "artistName"));
        if (!title || !by || !answer::textIf(answer::member(result, "artworkUrl100"))) continue;
        const NameMatch titleGrade = better(matchName(stripEdition(album), stripEdition(*title)), matchName(album, *title));
        const NameMatch artistGrade = artist.trimmed().isEmpty() ? NameMatch::exact : matchName(artist, *by);
        if (titleGrade == NameMatch::none || artistGrade == NameMatch::none) continue;
        ranked.append({result, valueOf(titleGrade) + valueOf(artistGrade)});
    }
    return inOrder(ranked);
}

QList<nlohmann::json> AppleArt::artistHits(const nlohmann::json& results, const QString& artist) {
    QList<Ranked> ranked;
    if (!results.is_array()) return {};
    for (const nlohmann::json& result : results) {
        if (!result.is_object()) continue;
        const auto name = answer::textIf(answer::member(result, "artistName"));
        if (!name || !answer::textIf(answer::member(result, "artistLinkUrl"))) continue;
        const NameMatch grade = matchName(artist, *name);
        if (grade == NameMatch::none) continue;
        ranked.append({result, valueOf(grade)});
    }
    return inOrder(ranked);
}

QCoro::Task<HttpAnswer> AppleArt::ask(QUrl url) {
    try {
        const HttpHeaders none;
        co_return co_await http_.get(url, none, timeoutMs);
    } catch (const AnswerTooLarge&) {
        throw ArtworkSourceError(appleMusic, QStringLiteral("The search answer could not be read."));
    }
}

QCoro::Task<nlohmann::json> AppleArt::search(Query query, std::shared_ptr<ArtworkStop> stop, std::optional<QString> inStore) {
    const QString store = inStore.value_or(country_());
    Query asked;
    for (const auto& item : query)
        if (item.first != QLatin1String("country")) asked.append(item);
    asked.append({QStringLiteral("country"), store});
    const QUrl url = serviceAddress(services_.appleSearch, QStringLiteral("/search"), asked);
    std::function<QCoro::Task<HttpAnswer>()> task = [this, url] { return ask(url); };
    std::function<bool()> skip = [stop] { return stop && stop->stopped(); };
    const HttpAnswer answer = co_await limiter_.run(std::move(task), std::move(skip));
    if (answer.status == 400 && store != QLatin1String("US") && answer.body.contains("country")) {
        const std::optional<QString> unitedStates = QStringLiteral("US");
        co_return co_await search(query, stop, unitedStates);
    }
    if (answer.status == 200) {
        nlohmann::json parsed;
        try {
            parsed = MusicBrainzArt::decode(answer.body);
        } catch (...) {
            throw ArtworkSourceError(appleMusic, QStringLiteral("The search answer could not be read."));
        }
        const nlohmann::json* results = answer::member(parsed, "results");
        if (!results || !results->is_array())
            throw ArtworkSourceError(appleMusic, QStringLiteral("The search answer could not be read."));
        co_return *results;
    }
    if (answer.status == 403 || answer.status == 429)
        throw ArtworkSearchError(QStringLiteral("Apple is busy. Try again in a minute."), false);
    throw ArtworkSearchError(QStringLiteral("Apple answered %1.").arg(answer.status), false);
}

QCoro::Task<ArtworkCandidates> AppleArt::albumCovers(QString artist, QString album, std::shared_ptr<ArtworkStop> stop) {
    QStringList words;
    for (const QString& word : {stripEdition(album), artist.trimmed()})
        if (!word.isEmpty()) words.append(word);
    const Query query{{QStringLiteral("term"), words.join(QLatin1Char(' '))},
                      {QStringLiteral("media"), QStringLiteral("music")},
                      {QStringLiteral("entity"), QStringLiteral("album")},
                      {QStringLiteral("limit"), QStringLiteral("10")}};
    const nlohmann::json results = co_await search(query, stop);
    QList<nlohmann::json> hits = albumHits(results, album, artist);
    if (hits.size() > 4) hits.resize(4);
    ArtworkCandidates candidates;
    for (const nlohmann::json& hit : hits) {
        const QUrl address(textAt(hit, "artworkUrl100"), QUrl::StrictMode);
        if (!address.isValid()) continue;
        const std::optional<QUrl> full = sized(address, 3000);
        if (!full) continue;
        QString caption = textAt(hit, "collectionName");
        if (const auto date = answer::textIf(answer::member(hit, "releaseDate")); date && date->size() >= 4)
            caption += QStringLiteral(" · ") + date->left(4);
        candidates.append(ks::ArtworkCandidate{appleMusic, sized(*full, 300).value_or(*full), *full, std::nullopt,
                                               std::nullopt, caption, std::nullopt});
    }
    co_return candidates;
}

QCoro::Task<ArtworkCandidates> AppleArt::artistPhotos(QString artist, std::shared_ptr<ArtworkStop> stop) {
    static const QRegularExpression preview(
        QStringLiteral("<meta\\s+property=[\"']og:image[\"']\\s+content=[\"']([^\"']+)[\"']"));
    const Query query{{QStringLiteral("term"), artist.trimmed()},
                      {QStringLiteral("media"), QStringLiteral("music")},
                      {QStringLiteral("entity"), QStringLiteral("musicArtist")},
                      {QStringLiteral("limit"), QStringLiteral("5")}};
    const nlohmann::json results = co_await search(query, stop);
    QList<nlohmann::json> hits = artistHits(results, artist);
    if (hits.size() > 2) hits.resize(2);
    ArtworkCandidates candidates;
    bool pageRead = false;
    bool pictureShown = false;
    for (const nlohmann::json& hit : hits) {
        if (stop && stop->stopped()) break;
        const QUrl link(textAt(hit, "artistLinkUrl"), QUrl::StrictMode);
        if (!link.isValid() || link.host() != services_.appleMusicWeb.host()) continue;
        QUrl page = services_.appleMusicWeb;
        page.setPath(link.path());
        page.setQuery(QString());
        const HttpHeaders pageHeaders{{"User-Agent", pageAgent}, {"Accept-Language", "en"}};
        HttpAnswer answer;
        try {
            answer = co_await http_.get(page, pageHeaders, timeoutMs);
        } catch (...) {
            continue;
        }
        if (answer.status != 200) continue;
        pageRead = true;
        const QRegularExpressionMatch match = preview.match(QString::fromUtf8(answer.body));
        if (!match.hasMatch()) continue;
        const QUrl picture(match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")), QUrl::StrictMode);
        if (!picture.isValid()) continue;
        pictureShown = true;
        if (!artistPhoto(picture)) continue;
        const std::optional<QUrl> thumb = sized(picture, 300);
        const std::optional<QUrl> full = sized(picture, 3000);
        if (!thumb || !full) throw AnswerShapeError("the artist's picture has no size in its address");
        candidates.append(ks::ArtworkCandidate{appleMusic, *thumb, *full, std::nullopt, std::nullopt,
                                               textAt(hit, "artistName"), std::nullopt});
    }
    if (pageRead && !pictureShown)
        throw ArtworkSourceError(appleMusic, QStringLiteral("The artist's page showed no picture."));
    co_return candidates;
}

} // namespace app

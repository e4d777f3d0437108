/*
 * Runs a search in stages: artist names become weighted seeds, each seed is resolved to an id and
 * asked for similar artists, the answers are ranked together, and the picks then gain their albums
 * one after another. ListenBrainz requests pass through one rate limiter and one retry loop, which
 * share the token in use. Results go through the kept lookups, keyed by artist or release group
 * id. Coroutines hold guarded pointers to the finder and the search and test them after a wait,
 * since either may be destroyed meanwhile. Service failures reach callers as SuggestionError or
 * turn into a fallback.
 */
#include "app/suggestions/suggestion_finder.h"

#include "app/artwork/artwork_errors.h"
#include "app/artwork/artwork_finder.h"
#include "app/artwork/artwork_services.h"
#include "app/artwork/fold_name.h"
#include "app/suggestions/suggestion_errors.h"
#include "ks_core/base/bounded_json.h"
#include "ks_core/base/detached_task.h"

#include <QCoroTimer>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

namespace {

QString pathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The body as JSON: strict UTF-8 and JSON within the limits of every text from outside, or none.
std::optional<nlohmann::json> strictJson(const QByteArray& body) {
    try {
        return ks::BoundedJson::parse<nlohmann::json>(body);
    } catch (const ks::UnreadableJson&) {
        return std::nullopt;
    }
}

std::optional<QString> suggestionText(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) return std::nullopt;
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A MusicBrainz failure as the suggestions tell it: its own message, or the suggestions' own
// sentence when the services could not be reached at all.
SuggestionError fromMusicBrainz(const ArtworkSearchError& error) {
    if (error.connectionFailure()) return SuggestionError::unreachable();
    return SuggestionError(error.message(), false);
}

// Trims the token and turns a blank one into none, so the rest of the code needs to test only
// whether a token is there.
std::optional<QString> tokenOf(const std::optional<QString>& token) {
    if (!token) return std::nullopt;
    const QString trimmed = token->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

// The failures of the seeds of one search: the one recorded last is told when no seed is left.
struct SuggestionFinder::Recorded {
    // Overwritten by each service failure; it is told only when not one seed gave an answer.
    std::optional<SuggestionError> last;
    // The first failure of any other kind. It fails the whole search, even when other seeds were
    // answered.
    std::exception_ptr other;
};

SuggestionFinder::SuggestionFinder(ArtworkFinder& artwork, SuggestionHosts hosts, QString builtInToken,
                                   ks::Clock& clock, Delay delay, QObject* parent)
    : QObject(parent), artwork_(artwork), hosts_(std::move(hosts)), builtInToken_(tokenOf(builtInToken)),
      tokenInUse_(builtInToken_), delay_(std::move(delay)), limiter_(listenBrainzGapMs, clock) {
    // The default wait keeps a reference to the clock, so the clock must outlive every wait
    // started through it.
    if (!delay_) delay_ = [&clock](qint64 ms) { return clock.sleep(ms); };
}

SuggestionFinder::~SuggestionFinder() { http_.close(); }

void SuggestionFinder::setPersonToken(std::optional<QString> token) {
    const std::optional<QString> given = tokenOf(token);
    // The comparison is with the person's token, not the one in use: giving a refused token a
    // second time does not bring it back into use, while a changed one does take effect.
    if (given == personToken_) return;
    personToken_ = given;
    tokenInUse_ = personToken_ ? personToken_ : builtInToken_;
}

// The word must have white space on both sides, so "Little Feat" stays whole, while "A (feat. B)"
// becomes "A": the opening bracket is cut along with everything after it.
QString SuggestionFinder::withoutFeaturing(const QString& name) {
    static const QRegularExpression featuring(QStringLiteral("\\s+[\\(\\[]?(?:feat\\.?|ft\\.?|featuring)\\s.*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString cut = name;
    const QRegularExpressionMatch match = featuring.match(cut);
    if (match.hasMatch()) cut.remove(match.capturedStart(), match.capturedLength());
    return cut.trimmed();
}

bool SuggestionFinder::isPlaceholder(const QString& folded) {
    static const QSet<QString> nobody = {QStringLiteral("various artists"), QStringLiteral("various"),
                                         QStringLiteral("unknown artist"), QStringLiteral("unknown"),
                                         QStringLiteral("va")};
    return nobody.contains(folded);
}

// Names that fold alike are counted together. From "A", "A feat. B" and "C", the counts are A 2
// and C 1, which gives the weights 2/3 and 1/3.
QList<SuggestionSeed> SuggestionFinder::seedsOf(const QStringList& artistNames) {
    struct Counted {
        QString name;
        int count = 0;
    };
    QList<Counted> counted;
    QHash<QString, qsizetype> at; // folded name -> place in counted
    // A playlist names few artists many times: each name as written is cut and folded once.
    QHash<QString, qsizetype> placeOfName; // name as written -> place in counted, or -1 when left out
    for (const QString& name : artistNames) {
        const auto known = placeOfName.constFind(name);
        if (known != placeOfName.cend()) {
            // A name already judged a placeholder has place -1 and is passed over without being
            // folded again.
            if (*known >= 0) ++counted[*known].count;
            continue;
        }
        const QString main = withoutFeaturing(name);
        const QString folded = foldName(main);
        if (folded.isEmpty() || isPlaceholder(folded)) {
            placeOfName.insert(name, -1);
            continue;
        }
        const auto found = at.constFind(folded);
        if (found != at.cend()) {
            ++counted[*found].count;
            placeOfName.insert(name, *found);
            continue;
        }
        // The size before the append is the place the new entry is about to get, so both maps must
        // be filled before the list grows.
        at.insert(folded, counted.size());
        placeOfName.insert(name, counted.size());
        counted.append({main, 1});
    }
    // Sorting moves the entries, so the places held in the two maps are not valid from here on.
    // The stable sort leaves equal counts in the order met.
    std::stable_sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) { return a.count > b.count; });
    if (counted.size() > mostSeeds) counted.resize(mostSeeds);
    // The total is taken after the cut, so that the weights of the seeds kept add up to 1. Counts
    // of 5, 3, 1, 1 and 1 keep four seeds with a total of 10 and weights 0.5, 0.3, 0.1 and 0.1.
    int total = 0;
    for (const Counted& one : counted) total += one.count;
    QList<SuggestionSeed> seeds;
    for (const Counted& one : counted) seeds.append({one.name, double(one.count) / double(total)});
    return seeds;
}

// First gathers one candidate per artist id with its relevance to each seed, then picks greedily,
// one candidate a round. The similar artists of each seed must come best first, because the first
// score is taken as that seed's top.
QList<Suggestion> SuggestionFinder::picks(const QList<SeedAnswer>& seeds, const QSet<QString>& excluded) {
    struct Candidate {
        QString id;
        QString name;
        QList<std::pair<qsizetype, double>> relevance; // (seed, relevance), in seed order
    };
    // The ids of all seeds are gathered before any candidate, so that one seed is not suggested
    // for being similar to another.
    QSet<QString> seedIds;
    for (const SeedAnswer& seed : seeds) seedIds.insert(seed.artistId);
    std::vector<Candidate> candidates;
    QHash<QString, std::size_t> at;
    for (qsizetype s = 0; s < seeds.size(); ++s) {
        const QList<Similar>& similar = seeds.at(s).similar;
        if (similar.isEmpty()) continue;
        // Scores are made relative to the seed's best, so seeds with large and small scores can be
        // compared: 200 and 50 become 1.0 and 0.25. The floor of 1 prevents a division by zero.
        const double top = std::max<double>(double(similar.first().score), 1.0);
        const qsizetype considered = std::min<qsizetype>(similar.size(), mostSimilarPerSeed);
        for (qsizetype i = 0; i < considered; ++i) {
            const Similar& artist = similar.at(i);
            if (seedIds.contains(artist.artistId) || excluded.contains(foldName(artist.name))) continue;
            auto found = at.constFind(artist.artistId);
            if (found == at.cend()) {
                // The index is stored before the candidate is appended, when the size still equals
                // its future place.
                found = at.insert(artist.artistId, candidates.size());
                candidates.push_back({artist.artistId, artist.name, {}});
            }
            Candidate& candidate = candidates[*found];
            candidate.name = artist.name;
            const double relevance = double(artist.score) / top;
            // An artist listed twice for the same seed keeps the later relevance; the two are not
            // added up, which would favour repeated rows.
            auto same = std::find_if(candidate.relevance.begin(), candidate.relevance.end(),
                                     [s](const auto& entry) { return entry.first == s; });
            if (same != candidate.relevance.end()) same->second = relevance;
            else candidate.relevance.append({s, relevance});
        }
    }
    std::vector<double> damping(std::size_t(seeds.size()), 1.0);
    std::vector<bool> taken(candidates.size(), false);
    QList<Suggestion> picked;
    // Totals are worked out anew each round because the damping changes. With seed weights 0.6 and
    // 0.4, let X and Y come from the first seed at relevance 1.0 and 0.9, and Z from the second at
    // 1.0. X wins with 0.6, the first seed is halved, and Z at 0.4 then beats Y at 0.27.
    while (picked.size() < mostPicks) {
        std::optional<std::size_t> best;
        double bestTotal = 0;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (taken[c]) continue;
            double total = 0;
            for (const auto& [s, relevance] : candidates[c].relevance)
                total += seeds.at(s).seed.weight * relevance * damping[std::size_t(s)];
            // The first free candidate is taken whatever its total, so a total of 0 can still be
            // picked; after that only a greater total wins, and ties go to the candidate met
            // first.
            if (!best || total > bestTotal) {
                best = c;
                bestTotal = total;
            }
        }
        if (!best) break;
        taken[*best] = true;
        const Candidate& chosen = candidates[*best];
        // The main seed is the one with the highest relevance, leaving weight and damping aside;
        // on a tie the earlier seed wins. Every candidate has at least one entry, so first() is
        // valid.
        qsizetype main = chosen.relevance.first().first;
        double mainRelevance = chosen.relevance.first().second;
        for (const auto& [s, relevance] : chosen.relevance) {
            if (relevance > mainRelevance || (relevance == mainRelevance && s < main)) {
                main = s;
                mainRelevance = relevance;
            }
        }
        damping[std::size_t(main)] /= 2;
        Suggestion suggestion;
        suggestion.artistId = chosen.id;
        suggestion.name = chosen.name;
        suggestion.seed = seeds.at(main).seed.name;
        picked.append(suggestion);
    }
    return picked;
}

// The caller owns the returned search, and the running coroutine holds only a guarded pointer to
// it. Destroying the search therefore makes the work stop at its next check.
std::unique_ptr<SuggestionSearch> SuggestionFinder::suggest(QStringList artistNames, QCoro::Task<QSet<QString>> owned) {
    auto made = std::make_unique<SuggestionSearch>();
    ks::runDetached(search(QPointer<SuggestionSearch>(made.get()), seedsOf(artistNames), std::move(owned)),
                    QStringLiteral("suggestions: "));
    return made;
}

// Lets no exception out: failures go to the shared record and the seed gives none. The loop that
// awaits the lookups can thus go through all of them.
QCoro::Task<std::optional<SuggestionFinder::SeedAnswer>> SuggestionFinder::answerOf(SuggestionSeed seed,
                                                                                   std::shared_ptr<Recorded> recorded) {
    try {
        const std::optional<ArtistHit> hit = co_await artwork_.artistNamed(seed.name);
        // An artist that is not found is no failure, so nothing is recorded.
        if (!hit) co_return std::nullopt;
        QList<Similar> similar = co_await similarTo(hit->id);
        co_return SeedAnswer{seed, hit->id, std::move(similar)};
    } catch (const ArtworkSearchError& error) {
        recorded->last = fromMusicBrainz(error);
    } catch (const SuggestionError& error) {
        recorded->last = error;
    } catch (...) {
        if (!recorded->other) recorded->other = std::current_exception();
    }
    co_return std::nullopt;
}

QCoro::Task<void> SuggestionFinder::search(QPointer<SuggestionSearch> search, QList<SuggestionSeed> seeds,
                                           QCoro::Task<QSet<QString>> owned) {
    QPointer<SuggestionFinder> self(this);
    const std::chrono::milliseconds noTime(0);
    co_await QCoro::sleepFor(noTime); // the caller connects before anything is told
    if (!search || !self) co_return;
    if (seeds.isEmpty()) {
        search->tell({});
        search->end();
        co_return;
    }
    // All seeds are looked up at once; the limiters space their requests.
    auto recorded = std::make_shared<Recorded>();
    std::vector<QCoro::Task<std::optional<SeedAnswer>>> lookups;
    for (const SuggestionSeed& seed : seeds) lookups.push_back(answerOf(seed, recorded));
    QList<SeedAnswer> answers;
    // Awaiting in this order keeps the answers in seed order, whichever finishes first; the tie
    // rules of the ranking depend on it.
    for (auto& lookup : lookups) {
        std::optional<SeedAnswer> answer = co_await std::move(lookup);
        if (answer) answers.append(std::move(*answer));
    }
    QSet<QString> excluded;
    try {
        excluded = co_await std::move(owned);
    } catch (...) {
        // When the owned names cannot be had, the search goes on as if none were owned.
        excluded.clear();
    }
    if (!search || !self) co_return;
    if (recorded->other) {
        search->fail(ks::messageOf(recorded->other));
        co_return;
    }
    // With no answers and no recorded failure, the artists were simply not found; the search then
    // goes on and tells an empty list.
    if (answers.isEmpty() && recorded->last) {
        search->fail(recorded->last->message());
        co_return;
    }
    // The ranking knows the ids only of seeds that were answered. Excluding the names as well
    // covers the seeds that were not found or failed.
    for (const SuggestionSeed& seed : seeds) excluded.insert(foldName(seed.name));
    QList<Suggestion> list = picks(answers, excluded);
    // The picks are told before any album is looked up, so they can be shown without waiting for
    // the slower part.
    search->tell(list);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!search || !self) co_return;
        std::optional<TopAlbum> album;
        try {
            album = co_await topAlbum(list.at(i).artistId);
        } catch (const SuggestionError&) {
            album.reset(); // the card goes on without an album
        }
        if (!search || !self) co_return;
        if (!album) continue;
        Suggestion withAlbum = list.at(i);
        withAlbum.albumTitle = album->title;
        withAlbum.releaseGroupId = album->releaseGroupId;
        withAlbum.coverUrl = album->cover;
        // The entry is replaced in place, so the order of the picks stays the same in every list
        // that is told.
        list[i] = withAlbum;
        search->tell(list);
    }
    if (search) search->end();
}

// Takes the wait from retry-after, else from x-ratelimit-reset-in. "3" gives 3000 ms; a value that
// is not plain digits, such as a date, gives 2000 ms after the first try and 4000 ms after later
// ones.
qint64 SuggestionFinder::busyWaitMs(const HttpAnswer& answer, int attempt) {
    static const QRegularExpression seconds(QStringLiteral("^\\d+$"));
    QByteArray asked = answer.header("retry-after").trimmed();
    if (asked.isEmpty()) asked = answer.header("x-ratelimit-reset-in").trimmed();
    const QString text = QString::fromLatin1(asked);
    if (seconds.match(text).hasMatch()) {
        bool ok = false;
        const qint64 count = text.toLongLong(&ok);
        // The limit is checked in seconds, before multiplying, so a huge number cannot overflow.
        // Digits that do not fit the type also give the longest wait.
        if (!ok || count >= longestBusyWaitMs / 1000) return longestBusyWaitMs;
        return count * 1000;
    }
    return attempt <= 1 ? 2'000 : 4'000;
}

// Sends one request without retrying. Failures to get an answer become SuggestionError here, while
// refusals and busy answers come back by their status for the caller to judge.
QCoro::Task<HttpAnswer> SuggestionFinder::listenBrainzOnce(QUrl address, std::optional<QString> token) {
    HttpHeaders headers = artwork_.headers();
    if (token) headers.append({"Authorization", "Token " + token->toUtf8()});
    try {
        co_return co_await http_.get(address, headers, timeoutMs);
    } catch (const ArtworkSearchError&) {
        throw SuggestionError::unreachable();
    } catch (const AnswerTooLarge&) {
        throw SuggestionError(QStringLiteral("ListenBrainz sent something unreadable."));
    }
}

// Repeats the request until it gets a usable answer or gives up. The result is none only for a 404
// that the caller allows; everything else that is not readable JSON ends in SuggestionError.
QCoro::Task<std::optional<nlohmann::json>> SuggestionFinder::listenBrainz(QUrl address, bool allowMissing) {
    QPointer<SuggestionFinder> self(this);
    int attempt = 0;
    for (;;) {
        // The token goes out as it stands when the request starts.
        auto sent = std::make_shared<std::optional<QString>>();
        // The limiter may start this later, so the token is read inside the function and noted in
        // shared storage, where the code after the wait can see which one really went out.
        std::function<QCoro::Task<HttpAnswer>()> ask = [this, address, sent] {
            *sent = tokenInUse_;
            return listenBrainzOnce(address, *sent);
        };
        const HttpAnswer answer = co_await limiter_.run(std::move(ask));
        // The finder may be gone after the wait, so this test must come before any member is
        // touched.
        if (!self) throw SuggestionError::unreachable();
        // A refused token leads to another round with whatever token is in use by then, often
        // none. A refusal of a request without a token does not enter here and ends as an error
        // below, so the loop cannot spin on it.
        if (*sent && (answer.status == 401 || answer.status == 403)) {
            // A refused token is not sent again; a person token set meanwhile stays.
            if (tokenInUse_ == *sent) tokenInUse_.reset();
            continue;
        }
        // Counted only after the refusal test, so a refused token does not use up one of the three
        // tries.
        ++attempt;
        if (answer.status == 200) {
            std::optional<nlohmann::json> decoded = strictJson(answer.body);
            if (!decoded) throw SuggestionError(QStringLiteral("ListenBrainz sent something unreadable."));
            co_return decoded;
        }
        if (answer.status == 404 && allowMissing) co_return std::nullopt;
        if (answer.status == 429 || answer.status == 503) {
            // The third busy answer fails, so there are at most two waits.
            if (attempt >= 3) throw SuggestionError(QStringLiteral("ListenBrainz is busy. Try again in a minute."));
            // A local copy keeps the function alive through the wait even if the finder, which
            // owns the member, is destroyed.
            const Delay delay = delay_;
            co_await delay(busyWaitMs(answer, attempt));
            if (!self) throw SuggestionError::unreachable();
            continue;
        }
        throw SuggestionError(QStringLiteral("ListenBrainz answered %1.").arg(answer.status));
    }
}

// Rows without a text id or name are skipped; a row whose score is missing or not a number stays,
// with score 0. An answer that is not an array gives an empty list.
QList<SuggestionFinder::Similar> SuggestionFinder::similarOf(const nlohmann::json& answer) {
    QList<Similar> similar;
    if (!answer.is_array()) return similar;
    for (const nlohmann::json& row : answer) {
        const std::optional<QString> id = suggestionText(row, "artist_mbid");
        const std::optional<QString> name = suggestionText(row, "name");
        if (!id || !name) continue;
        qint64 score = 0;
        const auto found = row.find("score");
        if (found != row.end() && found->is_number()) {
            // A fractional score loses its fraction, so 12.9 counts as 12. The bound keeps the
            // conversion within the range of the integer type; a value beyond it leaves the score
            // at 0.
            if (found->is_number_integer()) score = found->get<qint64>();
            else if (std::isfinite(found->get<double>()) && std::abs(found->get<double>()) < 1e15)
                score = qint64(std::trunc(found->get<double>()));
        }
        similar.append({*id, *name, score});
    }
    std::stable_sort(similar.begin(), similar.end(), [](const Similar& a, const Similar& b) { return a.score > b.score; });
    return similar;
}

// Seeds and radio mixes share these kept lookups by artist id; the request itself is made by
// askSimilar.
QCoro::Task<QList<SuggestionFinder::Similar>> SuggestionFinder::similarTo(QString artistId) {
    KeptTasks<QList<Similar>>::Compute ask = [this, artistId] { return askSimilar(artistId); };
    co_return co_await similar_.kept(artistId, std::move(ask));
}

QCoro::Task<QList<SuggestionFinder::Similar>> SuggestionFinder::askSimilar(QString artistId) {
    const QUrl address = serviceAddress(hosts_.listenBrainzLabs, QStringLiteral("/similar-artists/json"),
                                        {{QStringLiteral("artist_mbids"), artistId},
                                         {QStringLiteral("algorithm"), QString::fromLatin1(algorithm)}});
    // A 404 is not allowed here, so it fails the lookup instead of passing for an artist without
    // similar ones.
    const std::optional<nlohmann::json> answer = co_await listenBrainz(address);
    co_return similarOf(answer.value_or(nlohmann::json()));
}

QUrl SuggestionFinder::coverArt(const QString& path) const { return serviceAddress(hosts_.coverArtArchive, path); }

QCoro::Task<std::optional<SuggestionFinder::TopAlbum>> SuggestionFinder::topAlbum(QString artistId) {
    KeptTasks<std::optional<TopAlbum>>::Compute find = [this, artistId] { return findTopAlbum(artistId); };
    co_return co_await topAlbums_.kept(artistId, std::move(find));
}

// Tries the most listened album first. Both a failure and an empty result lead to the studio
// album, whose own failure goes on to the caller.
QCoro::Task<std::optional<SuggestionFinder::TopAlbum>> SuggestionFinder::findTopAlbum(QString artistId) {
    QPointer<SuggestionFinder> self(this);
    std::optional<TopAlbum> listened;
    try {
        listened = co_await listenedAlbum(artistId);
    } catch (const SuggestionError&) {
        listened.reset(); // the studio album stands in
    }
    if (listened) co_return listened;
    // The next step uses members of the finder, so it must not start once the finder is gone.
    if (!self) co_return std::nullopt;
    co_return co_await studioAlbum(artistId);
}

QCoro::Task<std::optional<SuggestionFinder::TopAlbum>> SuggestionFinder::listenedAlbum(QString artistId) {
    const QUrl address = serviceAddress(hosts_.listenBrainzApi, QStringLiteral("/1/popularity/top-release-groups-for-artist/") +
                                                                    pathSegment(artistId));
    // A 404 is an ordinary "nothing known" here and gives none, which lets the studio album stand
    // in.
    const std::optional<nlohmann::json> answer = co_await listenBrainz(address, true);
    if (!answer || !answer->is_array()) co_return std::nullopt;
    struct Entry {
        QString id;
        // Points into the answer, which stays alive and unchanged until this coroutine ends.
        const nlohmann::json* group;
        bool album;
        std::optional<std::pair<QString, QString>> cover; // (release id, picture id)
    };
    QList<Entry> entries;
    for (const nlohmann::json& row : *answer) {
        const std::optional<QString> id = suggestionText(row, "release_group_mbid");
        const auto group = row.is_object() ? row.find("release_group") : row.end();
        if (!id || group == row.end() || !group->is_object()) continue;
        Entry entry{*id, &*group, suggestionText(*group, "type") == QStringLiteral("Album"), std::nullopt};
        const auto picture = group->find("caa_id");
        const std::optional<QString> release = suggestionText(*group, "caa_release_mbid");
        // The picture id may come as a text or a number; dumping a number gives its digits.
        // Without both ids no cover address can be built, so the entry counts as having no cover.
        if (picture != group->end() && !picture->is_null() && release) {
            const QString pictureId = picture->is_string() ? QString::fromStdString(picture->get<std::string>())
                                                           : QString::fromStdString(picture->dump());
            entry.cover = std::pair{*release, pictureId};
        }
        entries.append(entry);
    }
    if (entries.isEmpty()) co_return std::nullopt;
    // Three choices in turn, each taking the first match in the order of the answer: an album with
    // a cover, any entry with a cover, then the very first entry. A single with a cover thus wins
    // over an album without one, but not over a later album that has one.
    const Entry* chosen = nullptr;
    for (const Entry& entry : entries)
        if (entry.album && entry.cover) {
            chosen = &entry;
            break;
        }
    if (!chosen)
        for (const Entry& entry : entries)
            if (entry.cover) {
                chosen = &entry;
                break;
            }
    if (!chosen) chosen = &entries.first();
    TopAlbum top;
    top.releaseGroupId = chosen->id;
    top.title = suggestionText(*chosen->group, "name").value_or(QString());
    if (chosen->cover)
        top.cover = coverArt(QStringLiteral("/release/") + pathSegment(chosen->cover->first) + QLatin1Char('/') +
                             pathSegment(chosen->cover->second) + QStringLiteral("-500.jpg"))
                        .toString();
    co_return top;
}

// Turns the MusicBrainz failure into SuggestionError, the one kind that the album step of a search
// catches for each pick.
QCoro::Task<std::optional<SuggestionFinder::TopAlbum>> SuggestionFinder::studioAlbum(QString artistId) {
    std::optional<ReleaseGroupPick> pick;
    try {
        pick = co_await artwork_.bestAlbumOf(artistId);
    } catch (const ArtworkSearchError& error) {
        throw fromMusicBrainz(error);
    }
    if (!pick) co_return std::nullopt;
    TopAlbum top;
    top.releaseGroupId = pick->first;
    top.title = pick->second;
    // The address is built from the release group id alone; no request is made here to see whether
    // a picture exists.
    top.cover = coverArt(QStringLiteral("/release-group/") + pathSegment(pick->first) + QStringLiteral("/front-500")).toString();
    co_return top;
}

// Unlike a search, this leaves out neither owned artists nor the artist itself if the service
// lists it. Failures of the two services give an empty list; other exceptions pass through.
QCoro::Task<QStringList> SuggestionFinder::similarArtistNames(QString artist) {
    const QString main = withoutFeaturing(artist);
    const QString folded = foldName(main);
    if (folded.isEmpty() || isPlaceholder(folded)) co_return QStringList();
    QStringList names;
    try {
        const std::optional<ArtistHit> hit = co_await artwork_.artistNamed(main);
        if (!hit) co_return QStringList();
        const QList<Similar> similar = co_await similarTo(hit->id);
        for (const Similar& one : similar) names.append(one.name);
    } catch (const ArtworkSearchError&) {
        names.clear();
    } catch (const SuggestionError&) {
        names.clear();
    }
    co_return names;
}

// Kept by release group id, so suggestions with the same album share one listing.
QCoro::Task<std::optional<AlbumListing>> SuggestionFinder::listingOf(Suggestion suggestion) {
    if (!suggestion.releaseGroupId) co_return std::nullopt;
    const QString group = *suggestion.releaseGroupId;
    KeptTasks<std::optional<AlbumListing>>::Compute list = [this, group] { return listMusicBrainz(group); };
    co_return co_await listings_.kept(group, std::move(list));
}

QCoro::Task<std::optional<AlbumListing>> SuggestionFinder::listMusicBrainz(QString releaseGroupId) {
    ReleaseTracks release;
    try {
        release = co_await artwork_.releaseTracks(releaseGroupId);
    } catch (const ArtworkSearchError& error) {
        throw fromMusicBrainz(error);
    }
    if (release.tracks.isEmpty()) co_return std::nullopt;
    AlbumListing listing;
    // The year is the first four characters, so "1997-05-21" gives "1997"; a shorter date leaves
    // it unset.
    if (release.date.size() >= 4) listing.year = release.date.left(4);
    for (const ReleaseTrack& track : release.tracks)
        listing.tracks.append(ListedTrack{track.title, track.number, track.disc, track.lengthMs, std::nullopt});
    co_return listing;
}

// The id is copied into the function because the lookup depends on nothing else of the suggestion.
QCoro::Task<QMap<ListenService, QUrl>> SuggestionFinder::listenPages(Suggestion suggestion) {
    if (!suggestion.releaseGroupId) co_return QMap<ListenService, QUrl>();
    const QString group = *suggestion.releaseGroupId;
    KeptTasks<QMap<ListenService, QUrl>>::Compute find = [this, group] { return findListenPages(group); };
    co_return co_await listenPages_.kept(group, std::move(find));
}

QCoro::Task<QMap<ListenService, QUrl>> SuggestionFinder::findListenPages(QString releaseGroupId) {
    QList<ReleaseLink> links;
    try {
        links = co_await artwork_.releaseLinks(releaseGroupId);
    } catch (const ArtworkSearchError& error) {
        throw fromMusicBrainz(error);
    }
    co_return albumPages(links);
}

// Gives a link even when the lookup fails with SuggestionError or the album has no page on this
// service: the search page for the artist and album is used then.
QCoro::Task<QUrl> SuggestionFinder::listenLink(Suggestion suggestion, ListenService service) {
    QMap<ListenService, QUrl> pages;
    try {
        pages = co_await listenPages(suggestion);
    } catch (const SuggestionError&) {
        pages.clear(); // the search page stands in
    }
    const auto found = pages.constFind(service);
    if (found != pages.cend()) co_return *found;
    co_return searchPageOf(service, suggestion.searchQuery());
}

} // namespace app

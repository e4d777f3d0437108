/*
 * Derives the artist and album keys, the mean length and the random fraction that the shuffle
 * templates build on, and picks the next tracks for endless play. The picking ranks the pool once,
 * then repeatedly takes the best-ranked track whose keys are absent from the latest picks. It
 * draws no random number, so chance has to enter through the order of the pool.
 */
#include "app/playback/shuffle_order.h"

#include <vector>

namespace app::shuffle {

QString artistKey(const ks::Track& track) {
    // An id is used bare and a name gets the prefix, so a track with an artist id and one with
    // only the same artist's name count as different artists.
    if (track.artistId) return *track.artistId;
    return QStringLiteral("n:") + track.artistName.trimmed().toLower();
}

QString albumKey(const ks::Track& track) {
    if (track.albumId) return *track.albumId;
    return QStringLiteral("n:") + artistKey(track) + QLatin1Char('/') + track.albumTitle.trimmed().toLower();
}

ks::Duration averageLength(const QList<const ks::Track*>& tracks) {
    qint64 sum = 0;
    qint64 count = 0;
    for (const ks::Track* track : tracks) {
        // An unknown length would drag the mean down: 0, 180 and 240 s give 210 s, not 140 s.
        if (track->duration <= ks::Duration{0}) continue;
        sum += track->duration.count();
        ++count;
    }
    if (count == 0) return std::chrono::seconds(210);
    return ks::Duration{sum / count};
}

ks::Duration averageLength(const QList<ks::Track>& tracks) {
    QList<const ks::Track*> pointers;
    pointers.reserve(tracks.size());
    for (const ks::Track& track : tracks) pointers.append(&track);
    return averageLength(pointers);
}

double uniform(ShuffleRandom& random) {
    // Dropping 11 of the 64 bits leaves an integer below 2^53, which a double holds exactly, so
    // the largest result is 1 - 2^-53 and rounding never reaches 1.
    return static_cast<double>(random() >> 11) * (1.0 / 9007199254740992.0);
}

} // namespace app::shuffle

namespace app {

QList<ks::Track> pickEndless(const QList<ks::Track>& pool, int count, ks::Duration horizon, const LastPlayed& lastPlayed,
                             ks::TimePoint now, const QList<ks::Track>& before) {
    constexpr qsizetype spread = 10;
    struct Candidate {
        // Points into `pool`, which must stay unchanged until the picks are copied out.
        const ks::Track* track;
        QString artist;
        QString album;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<size_t>(pool.size()));
    std::vector<std::pair<ks::TimePoint, const ks::Track*>> recent;
    for (const ks::Track& track : pool) {
        const std::optional<ks::TimePoint> played = lastPlayed ? lastPlayed(track) : std::nullopt;
        // A track played exactly `horizon` ago already counts as rested: with 3 hours at 12:00,
        // 9:00 is rested and 9:01 is recent.
        if (!played || *played <= now - horizon)
            candidates.push_back({&track, shuffle::artistKey(track), shuffle::albumKey(track)});
        else
            recent.emplace_back(*played, &track);
    }
    std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [played, track] : recent)
        candidates.push_back({track, shuffle::artistKey(*track), shuffle::albumKey(*track)});

    // The artist and album keys of the recent picks, oldest first.
    std::vector<std::pair<QString, QString>> lately;
    for (qsizetype i = std::max<qsizetype>(0, before.size() - spread); i < before.size(); ++i)
        lately.emplace_back(shuffle::artistKey(before[i]), shuffle::albumKey(before[i]));

    QList<ks::Track> picks;
    QSet<QString> artists;
    QSet<QString> albums;
    while (picks.size() < count && !candidates.empty()) {
        std::optional<size_t> chosen;
        // The window shrinks from the oldest pick on. After picks by A then B, with only A and B
        // left, n = 2 blocks both and n = 1 blocks just B, so A is chosen. Without earlier picks n
        // starts at 0 and the loop is skipped.
        for (size_t n = std::min<size_t>(spread, lately.size()); n >= 1 && !chosen; --n) {
            artists.clear();
            albums.clear();
            for (size_t k = lately.size() - n; k < lately.size(); ++k) {
                artists.insert(lately[k].first);
                albums.insert(lately[k].second);
            }
            for (size_t c = 0; c < candidates.size(); ++c) {
                if (artists.contains(candidates[c].artist) || albums.contains(candidates[c].album)) continue;
                chosen = c;
                break;
            }
        }
        const size_t at = chosen.value_or(0);
        picks.append(*candidates[at].track);
        lately.emplace_back(std::move(candidates[at].artist), std::move(candidates[at].album));
        // Erasing in place, rather than swapping with the last one, keeps the ranking for the next
        // round.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return picks;
}

} // namespace app

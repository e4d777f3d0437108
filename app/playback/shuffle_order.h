#pragma once

#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <utility>

namespace app {

// The one random generator of the player service.
using ShuffleRandom = std::mt19937_64;

// When a track was last played, or none.
using LastPlayed = std::function<std::optional<ks::TimePoint>(const ks::Track&)>;

namespace shuffle {

// The artist id, else "n:" and the trimmed lower-case artist name.
QString artistKey(const ks::Track& track);
// The album id, else "n:", the artist key, "/" and the trimmed lower-case album title.
QString albumKey(const ks::Track& track);
// The mean of the durations above zero; 210 s when there is none.
ks::Duration averageLength(const QList<const ks::Track*>& tracks);
ks::Duration averageLength(const QList<ks::Track>& tracks);
// A real number in [0, 1) from 53 random bits.
double uniform(ShuffleRandom& random);

template <typename T>
void permute(QList<T>& items, ShuffleRandom& random) {
    for (qsizetype i = items.size() - 1; i > 0; --i) {
        std::uniform_int_distribution<qsizetype> pick(0, i);
        items.swapItemsAt(i, pick(random));
    }
}

// The lists of items with equal keys, in order of each key's first appearance.
template <typename T, typename Key>
QList<QList<T>> groupBy(const QList<T>& items, Key keyOf) {
    QList<QList<T>> groups;
    QHash<QString, qsizetype> at;
    for (const T& item : items) {
        const QString key = keyOf(item);
        auto found = at.constFind(key);
        if (found == at.constEnd()) {
            at.insert(key, groups.size());
            groups.append(QList<T>{item});
        } else {
            groups[*found].append(item);
        }
    }
    return groups;
}

// Each group's elements spread evenly over the whole range at a random phase.
template <typename T>
QList<T> place(const QList<QList<T>>& groups, ShuffleRandom& random, double jitter = 0.25) {
    std::vector<std::pair<double, const T*>> keyed;
    for (const QList<T>& group : groups) {
        const double u = uniform(random);
        const double n = static_cast<double>(group.size());
        for (qsizetype j = 0; j < group.size(); ++j) {
            const double v = uniform(random);
            keyed.emplace_back((static_cast<double>(j) + u + (2 * v - 1) * jitter) / n, &group[j]);
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<T> out;
    out.reserve(static_cast<qsizetype>(keyed.size()));
    for (const auto& [key, item] : keyed) out.append(*item);
    return out;
}

template <typename T, typename TrackOf>
QList<T> spread(const QList<T>& items, TrackOf trackOf, ShuffleRandom& random) {
    const auto byArtist = groupBy(items, [&](const T& item) { return artistKey(trackOf(item)); });
    QList<QList<T>> perArtist;
    perArtist.reserve(byArtist.size());
    for (const QList<T>& artist : byArtist) {
        auto albums = groupBy(artist, [&](const T& item) { return albumKey(trackOf(item)); });
        for (QList<T>& album : albums) permute(album, random);
        perArtist.append(place(albums, random, 0.0));
    }
    return place(perArtist, random);
}

// Moves a neighbour of another artist and album forward, looking at most 64 places ahead.
template <typename T, typename TrackOf>
void separate(QList<T>& items, TrackOf trackOf, const ks::Track* after) {
    constexpr qsizetype reach = 64;
    QList<QString> artists;
    QList<QString> albums;
    artists.reserve(items.size());
    albums.reserve(items.size());
    for (const T& item : items) {
        artists.append(artistKey(trackOf(item)));
        albums.append(albumKey(trackOf(item)));
    }
    const QString afterArtist = after ? artistKey(*after) : QString();
    const QString afterAlbum = after ? albumKey(*after) : QString();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i == 0 && !after) continue;
        const QString& prevArtist = i == 0 ? afterArtist : artists[i - 1];
        const QString& prevAlbum = i == 0 ? afterAlbum : albums[i - 1];
        if (artists[i] != prevArtist && albums[i] != prevAlbum) continue;
        const qsizetype last = std::min(items.size() - 1, i + reach);
        for (qsizetype k = i + 1; k <= last; ++k) {
            if (artists[k] == prevArtist || albums[k] == prevAlbum) continue;
            items.move(k, i);
            artists.move(k, i);
            albums.move(k, i);
            break;
        }
    }
}

} // namespace shuffle

// A shuffled order that spreads each artist, and each album within an artist, evenly, puts the
// tracks heard within the list's own length last (oldest first), and keeps neighbours of one
// artist or album apart where it can. `after` is the track that plays just before the first item.
template <typename T, typename TrackOf>
QList<T> shuffleOrder(const QList<T>& items, const ks::Track* after, const LastPlayed& lastPlayed,
                      ShuffleRandom& random, TrackOf trackOf, ks::TimePoint now) {
    QList<T> out = items;
    if (items.size() < 2) return out;
    QSet<QString> albums;
    for (const T& item : items) {
        albums.insert(shuffle::albumKey(trackOf(item)));
        if (albums.size() >= 3) break;
    }
    if (albums.size() < 3) {
        shuffle::permute(out, random);
        return out;
    }
    QList<const ks::Track*> tracks;
    tracks.reserve(items.size());
    for (const T& item : items) tracks.append(&trackOf(item));
    const ks::Duration avg = shuffle::averageLength(tracks);
    ks::Duration total{0};
    for (const ks::Track* track : tracks) total += track->duration > ks::Duration{0} ? track->duration : avg;

    QList<T> fresh;
    std::vector<std::pair<ks::TimePoint, qsizetype>> recent;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const std::optional<ks::TimePoint> played = lastPlayed ? lastPlayed(*tracks[i]) : std::nullopt;
        if (!played || *played <= now - total) fresh.append(items[i]);
        else recent.emplace_back(*played, i);
    }
    std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out = shuffle::spread(fresh, trackOf, random);
    for (const auto& [played, index] : recent) out.append(items[index]);
    shuffle::separate(out, trackOf, after);
    return out;
}

// The next `count` tracks of endless play, in play order, from the pool. Tracks not played within
// `horizon` before `now` come first in pool order, then the recently played ones, least recent
// first. Each pick avoids the artists and albums of the last 10 picks, relaxing to the last 9, 8,
// ... 1 when it must, and takes the first candidate as a last resort; the tail of `before` (the
// tracks queued ahead of the picks) counts as earlier picks.
QList<ks::Track> pickEndless(const QList<ks::Track>& pool, int count, ks::Duration horizon, const LastPlayed& lastPlayed,
                             ks::TimePoint now, const QList<ks::Track>& before = {});

inline QList<ks::Track> shuffleTracks(const QList<ks::Track>& tracks, const ks::Track* after,
                                      const LastPlayed& lastPlayed, ShuffleRandom& random, ks::TimePoint now) {
    return shuffleOrder(tracks, after, lastPlayed, random, [](const ks::Track& track) -> const ks::Track& { return track; },
                        now);
}

} // namespace app

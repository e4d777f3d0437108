// What a Plex server keeps of the user's listening: ratings, playback reports and the places of
// audiobooks.
#include "app/backends/plex/plex_answer.h"
#include "app/backends/plex/plex_backend.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {
namespace {

using plex::Json;

const QString libraryIdentifier = QStringLiteral("com.plexapp.plugins.library");

} // namespace

QCoro::Task<double> PlexBackend::setRating(QString itemId, double rating) {
    const qint64 value = rating > 0 ? qint64(std::lround(std::clamp(rating, 1.0, 10.0))) : 0;
    const Query query{{QStringLiteral("key"), itemId},
                      {QStringLiteral("identifier"), libraryIdentifier},
                      {QStringLiteral("rating"), value == 0 ? QStringLiteral("-1") : QString::number(value)}};
    co_await send("PUT", QStringLiteral("/:/rate"), query);
    co_return double(value);
}

QCoro::Task<void> PlexBackend::reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) {
    const Query query{{QStringLiteral("ratingKey"), track.id},
                      {QStringLiteral("key"), QStringLiteral("/library/metadata/") + track.id},
                      {QStringLiteral("identifier"), libraryIdentifier},
                      {QStringLiteral("state"), ks::toString(state)},
                      {QStringLiteral("time"), QString::number(ks::wholeMilliseconds(position))},
                      {QStringLiteral("duration"), QString::number(ks::wholeMilliseconds(track.duration))},
                      {QStringLiteral("hasMDE"), QStringLiteral("1")}};
    co_await send("GET", QStringLiteral("/:/timeline"), query);
}

QCoro::Task<void> PlexBackend::keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) {
    if (index < 0 || index >= bookTracks.size()) co_return;
    const ks::Track& track = bookTracks[index];
    if (track.duration > ks::Duration::zero() && position > track.duration) position = track.duration;
    const Query query{{QStringLiteral("key"), track.id},
                      {QStringLiteral("identifier"), libraryIdentifier},
                      {QStringLiteral("time"), QString::number(ks::wholeMilliseconds(position))},
                      {QStringLiteral("state"), QStringLiteral("stopped")}};
    co_await send("GET", QStringLiteral("/:/progress"), query);
}

QCoro::Task<std::optional<ks::RemotePlace>> PlexBackend::bookPlace(QList<ks::Track> bookTracks) {
    QStringList ids;
    for (const ks::Track& track : bookTracks) ids.append(track.id);
    std::vector<QCoro::Task<Json>> reads;
    for (qsizetype from = 0; from < ids.size(); from += detailBatch)
        reads.push_back(getJson(QStringLiteral("/library/metadata/") + plex::idsInPath(ids.mid(from, detailBatch))));
    const auto itemsOf = [](QCoro::Task<Json> read) -> QCoro::Task<QList<Json>> {
        const Json answer = co_await read;
        QList<Json> items;
        for (const Json& item : plex::metadataOf(answer)) items.append(item);
        co_return items;
    };
    std::vector<QCoro::Task<QList<Json>>> batches;
    for (auto& read : reads) batches.push_back(itemsOf(std::move(read)));
    const QList<Json> items = co_await plex::joinedInOrder(std::move(batches));

    struct Viewed {
        qsizetype file;
        qint64 offset;
        qint64 at;
    };
    std::vector<Viewed> viewed;
    for (const Json& item : items) {
        const Json* at = plex::member(item, "lastViewedAt");
        const std::optional<QString> id = plex::ratingKeyOf(item);
        if (!at || !at->is_number_integer() || !id || !ids.contains(*id)) continue;
        const Json* offset = plex::member(item, "viewOffset");
        viewed.push_back({ids.indexOf(*id), offset && offset->is_number_integer() ? offset->get<qint64>() : 0,
                          at->get<qint64>()});
    }
    if (viewed.empty()) co_return std::nullopt;
    std::stable_sort(viewed.begin(), viewed.end(), [](const Viewed& a, const Viewed& b) {
        if (a.at != b.at) return a.at > b.at;
        if ((a.offset > 0) != (b.offset > 0)) return a.offset > 0;
        return a.file > b.file;
    });
    const Viewed& latest = viewed.front();
    ks::RemotePlace place;
    place.at = ks::timeFromEpochMs(latest.at * 1000);
    if (latest.offset < 1) {
        if (latest.file + 1 < bookTracks.size()) {
            place.index = latest.file + 1;
            place.position = ks::Duration::zero();
        } else {
            place.index = latest.file;
            place.position = bookTracks[latest.file].duration;
        }
    } else {
        place.index = latest.file;
        place.position = std::chrono::milliseconds(latest.offset);
    }
    co_return place;
}

} // namespace app

#include "app/playback/shuffle_order.h"

namespace app::shuffle {

QString artistKey(const ks::Track& track) {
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
        if (track->duration <= ks::Duration{0}) continue;
        sum += track->duration.count();
        ++count;
    }
    if (count == 0) return std::chrono::seconds(210);
    return ks::Duration{sum / count};
}

double uniform(ShuffleRandom& random) {
    return static_cast<double>(random() >> 11) * (1.0 / 9007199254740992.0);
}

} // namespace app::shuffle

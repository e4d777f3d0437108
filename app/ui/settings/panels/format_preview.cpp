#include "app/ui/settings/panels/format_preview.h"

#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/state/format_tier.h"
#include "ks_core/base/detached_task.h"

#include <QRandomGenerator>

#include <algorithm>

namespace app {

int formatPreviewRank(const ks::Track& track) {
    if (!track.codec || track.codec->isEmpty()) return 0;
    const qint64 bitrate = track.bitrate.value_or(0);
    const qint64 sampleRate = track.sampleRate.value_or(0);
    if (bitrate > 0 && sampleRate > 0) {
        switch (formatTierOf(track.bitDepth, track.codec, track.sampleRate)) {
        case FormatTier::hiRes: return 3;
        case FormatTier::lossless: return 2;
        case FormatTier::lossy: return 1;
        }
    }
    return bitrate >= 1 || sampleRate >= 1 ? 1 : 0;
}

FormatPreviewModel::FormatPreviewModel(QObject* parent)
    : QObject(parent), random_(QRandomGenerator::global()->generate()) {}

FormatPreviewModel::~FormatPreviewModel() = default;

void FormatPreviewModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    // Read once, without listening: the preview keeps what it found.
    auto* state = tree ? qobject_cast<AppState*>(tree->reach(QStringLiteral("AppState"))) : nullptr;
    setLibrary(state ? state->library() : nullptr);
}

void FormatPreviewModel::setLibrary(CombinedBackend* library, std::optional<unsigned> seed) {
    if (seed) random_.seed(*seed);
    Q_EMIT changed();
    if (!library || picking_ || track_) return;
    picking_ = true;
    ks::runDetached(pick(library), QStringLiteral("settings: format preview: "));
}

QCoro::Task<void> FormatPreviewModel::pick(QPointer<CombinedBackend> library) {
    const QPointer<FormatPreviewModel> self = this;
    std::optional<ks::Track> best;
    int bestRank = 0;
    try {
        QCoro::Task<QList<ks::Album>> asking = library->recentlyAdded(albumsAsked);
        QList<ks::Album> albums = co_await std::move(asking);
        if (!self) co_return;
        std::shuffle(albums.begin(), albums.end(), random_);
        for (qsizetype i = 0; i < albums.size() && i < albumsRead; ++i) {
            if (!library) break;
            QCoro::Task<QList<ks::Track>> reading = library->tracksForAlbum(albums[i].id);
            QList<ks::Track> tracks = co_await std::move(reading);
            if (!self) co_return;
            ++tried_;
            std::shuffle(tracks.begin(), tracks.end(), random_);
            for (const ks::Track& track : tracks) {
                const int rank = formatPreviewRank(track);
                if (rank > bestRank) {
                    bestRank = rank;
                    best = track;
                }
            }
            if (bestRank == 3) break;
        }
    } catch (const std::exception&) {
        // The made-up line stays.
        if (self) picking_ = false;
        co_return;
    }
    if (!self) co_return;
    picking_ = false;
    if (!best) co_return;
    track_ = best;
    if (library && best->thumb)
        if (const std::optional<QUrl> uri = library->imageUri(*best->thumb, 96)) art_ = uri->toString();
    Q_EMIT changed();
}

QString FormatPreviewModel::title() const { return track_ ? track_->title : QStringLiteral("Low Orbit"); }

QString FormatPreviewModel::line() const {
    if (!track_) return QStringLiteral("Glass Harbour \u00B7 Night Ferries");
    const QString album = track_->albumTitle.trimmed();
    return album.isEmpty() ? track_->artistName : track_->artistName + QStringLiteral(" \u00B7 ") + album;
}

QVariantMap FormatPreviewModel::format() const {
    if (!track_)
        return {{QStringLiteral("codec"), QStringLiteral("flac")},
                {QStringLiteral("bitrate"), 2304},
                {QStringLiteral("sampleRate"), 96000},
                {QStringLiteral("bitDepth"), 24}};
    const auto number = [](const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); };
    return {{QStringLiteral("codec"), track_->codec.value_or(QString())},
            {QStringLiteral("bitrate"), number(track_->bitrate)},
            {QStringLiteral("sampleRate"), number(track_->sampleRate)},
            {QStringLiteral("bitDepth"), number(track_->bitDepth)}};
}

} // namespace app

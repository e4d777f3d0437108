/*
 * Supplies the answers a source inherits when it leaves an optional operation alone: empty sets or
 * lists, std::nullopt, or a task that finishes without doing anything. readTracks is the
 * exception, since it calls the source's own tracks() and passes the result on.
 */
#include "ks_core/music_backend.h"

#include <chrono>

namespace ks {

MusicBackend::MusicBackend(QObject* parent) : QObject(parent) {}

MusicBackend::~MusicBackend() = default;

MetadataFieldSet MusicBackend::editableFields(ItemKind) const { return {}; }

QCoro::Task<void> MusicBackend::readTracks(LibraryFilter libraryIds, TrackBatch onBatch, std::optional<qint64>) {
    // The complete list is in memory before onBatch sees any of it, and the expected count is
    // ignored here.
    QList<Track> all = co_await tracks(std::move(libraryIds));
    // An empty library never reaches onBatch, so a caller must not wait for a first batch.
    // Awaiting it also lets an exception from onBatch reach the caller.
    if (!all.isEmpty()) co_await onBatch(std::move(all));
}

QCoro::Task<QList<Album>> MusicBackend::appearsOn(QString) { co_return QList<Album>{}; }

QCoro::Task<CreditedAlbums> MusicBackend::creditedOn(QString) { co_return CreditedAlbums{}; }

QCoro::Task<QList<Artist>> MusicBackend::composers(LibraryFilter) { co_return QList<Artist>{}; }

QCoro::Task<std::optional<QString>> MusicBackend::findBackground(QString) { co_return std::nullopt; }

std::optional<StreamCodec> MusicBackend::transcodeFor(const Track&, std::optional<StreamCodec>, StreamQuality) const {
    return std::nullopt;
}

std::optional<QUrl> MusicBackend::imageUri(const QString&, int) const { return std::nullopt; }

std::optional<QUrl> MusicBackend::backgroundUri(const QString&, int) const { return std::nullopt; }

QCoro::Task<void> MusicBackend::reportPlayback(Track, PlaybackState, Duration) { co_return; }

QCoro::Task<std::optional<RemotePlace>> MusicBackend::bookPlace(QList<Track>) { co_return std::nullopt; }

QCoro::Task<void> MusicBackend::keepBookPlace(QList<Track>, qint64, Duration) { co_return; }

QCoro::Task<std::optional<QString>> MusicBackend::changeMark() { co_return std::nullopt; }

Duration MusicBackend::changeCheckInterval() const { return std::chrono::minutes(5); }

} // namespace ks

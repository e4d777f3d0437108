/*
 * Keeps track of which sources have file tags laid over their records, and loads those overlays.
 * Changing the set of sources drops the cached layers and starts a new load when a source joined;
 * layerOf serves lookups from the cache and asks for a load when a layer is not there yet. All
 * waiters share one LayersLoad, and a generation counter tells a load that its sources were
 * replaced meanwhile. Listeners are told at once when a source leaves, but for a joined source
 * only after its rows are loaded.
 */
#include "app/core/combined/combined_backend.h"

namespace app {
namespace {

constexpr qint64 checkAfterPersonMs = 5'000;

} // namespace

void CombinedBackend::setFileTagSources(const QStringList& tags, bool byPerson) {
    QStringList wanted;
    for (const QString& tag : tags)
        if (!wanted.contains(tag)) wanted.append(tag);
    const QSet<QString> before(fileTagSources_.cbegin(), fileTagSources_.cend());
    const QSet<QString> after(wanted.cbegin(), wanted.cend());
    // Compared as sets, so a new order or a repeated tag changes nothing and starts no load.
    if (before == after) return;
    const QStringList old = fileTagSources_;
    fileTagSources_ = wanted;
    layers_.clear();
    layersLoad_.reset();
    // A load still running compares this number when it ends and then leaves the new state alone.
    ++sourcesGeneration_;

    QStringList changed;
    // Only tags that joined or left count: going from a, b to b, c gives a and c.
    for (const QString& tag : old + wanted)
        if (before.contains(tag) != after.contains(tag) && !changed.contains(tag)) changed.append(tag);
    bool added = false;
    bool removed = false;
    for (const QString& tag : changed) {
        ks::MusicBackend* source = byTag(tag);
        if (!source) continue;
        const bool joined = after.contains(tag);
        if (byPerson) {
            if (index_) index_->markStale(source->sourceId());
            if (joined && reading_) reading_->clearBackOff(source->sourceId());
        }
        if (joined) {
            added = true;
        } else {
            if (reading_) reading_->stop(source->sourceId()); // not waited for: the run ends on its own
            removed = true;
        }
    }
    if (added) {
        layersPending_ = true;
        startLayersLoad();
    }
    if (removed) {
        Q_EMIT keptListsForgotten();
        forgetSnapshots();
        if (onFileTagsChanged_) onFileTagsChanged_();
    }
    if (byPerson && (added || removed) && index_) index_->askCheck(checkAfterPersonMs);
}

// Returns null while a layer is not loaded; the caller then shows the source's plain values, and
// the pending flag makes the finished load announce the change.
std::shared_ptr<const FileTagOverlay> CombinedBackend::layerOf(const QString& tag) const {
    if (!fileTagSources_.contains(tag)) return nullptr;
    if (const auto found = layers_.constFind(tag); found != layers_.cend()) return *found;
    ks::MusicBackend* source = byTag(tag);
    if (!source || !reading_) return nullptr;
    std::shared_ptr<const FileTagOverlay> layer = reading_->layerOf(source->sourceId());
    if (layer) {
        layers_.insert(tag, layer);
        return layer;
    }
    layersPending_ = true;
    startLayersLoad();
    return nullptr;
}

QCoro::Task<void> CombinedBackend::layersReady() {
    startLayersLoad();
    co_await waitFor(layersLoad_);
}

void CombinedBackend::startLayersLoad() const {
    if (layersLoad_) return;
    // Set before the load starts, so that calls made from within the load find it and do not start
    // another. It stays set after the load is done, and later waiters then pass straight through.
    layersLoad_ = std::make_shared<LayersLoad>();
    // The load runs on by itself; whoever needs it waits on layersLoad_.
    const_cast<CombinedBackend*>(this)->loadLayers(layersLoad_);
}

// The shared pointer is held in this coroutine's frame, which keeps the load alive for the plain
// pointer in the awaiter.
QCoro::Task<void> CombinedBackend::waitFor(std::shared_ptr<LayersLoad> load) {
    struct Awaiter {
        LayersLoad* load;
        bool await_ready() const noexcept { return load->done; }
        void await_suspend(std::coroutine_handle<> waiting) { load->waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    Awaiter loaded{load.get()};
    co_await loaded;
}

QCoro::Task<void> CombinedBackend::loadLayers(std::shared_ptr<LayersLoad> load) {
    if (reading_) {
        const quint64 generation = sourcesGeneration_;
        bool someRows = false;
        // Goes over a copy, since the member may be replaced during an await.
        for (const QString& tag : QStringList(fileTagSources_)) {
            ks::MusicBackend* source = byTag(tag);
            if (!source || !reading_) continue;
            const QString sourceId = source->sourceId();
            co_await reading_->load(sourceId);
            if (!reading_) break;
            const std::shared_ptr<const FileTagOverlay> layer = reading_->layerOf(sourceId);
            someRows = someRows || (layer && layer->length() > 0);
        }
        if (sourcesGeneration_ == generation) {
            layers_.clear();
            // Loaded rows are announced only if someone missed a layer or a source joined;
            // otherwise nothing was shown without them.
            if (!layersPending_) someRows = false;
            layersPending_ = false;
            if (someRows) {
                Q_EMIT keptListsForgotten();
                forgetSnapshots();
                if (onFileTagsChanged_) onFileTagsChanged_();
            }
        }
    }
    // Reached for an outdated load too, so its waiters are not left hanging. The flag is set and
    // the list moved out before resuming, because a resumed coroutine may wait again or start
    // other work.
    load->done = true;
    const auto waiting = std::move(load->waiting);
    for (const auto& next : waiting) next.resume();
}

} // namespace app

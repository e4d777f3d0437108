/*
 * Keeps textures by id and lends their frames to a drawing callback. A copy counts itself into a
 * shared Entry under the mutex, then runs the texture's code unlocked. Unregistering removes the
 * entry at once but holds `done` back until the last running copy ends. New-frame signals and
 * `done` callbacks are queued to this object's thread, whereas textureUnregistered is emitted
 * directly by the unregistering call.
 */
#include "ks_core/base/texture_registry.h"

#include <QMetaObject>

namespace ks {

TextureRegistry::TextureRegistry(QObject* parent) : QObject(parent) {}

TextureRegistry::~TextureRegistry() = default;

std::int64_t TextureRegistry::registerTexture(plugin::PixelBufferTexture* texture) {
    // copyFrame calls `copy` without testing it again, so an empty one must be refused here.
    if (!texture || !texture->copy) return -1;
    std::lock_guard lock(mutex_);
    const std::int64_t id = nextId_++;
    auto entry = std::make_shared<Entry>();
    entry->texture = texture;
    entries_.emplace(id, std::move(entry));
    return id;
}

bool TextureRegistry::markTextureFrameAvailable(std::int64_t id) {
    if (!isRegistered(id)) return false;
    // The texture may be unregistered before this runs, so frameAvailable can name an id that is
    // already gone.
    QMetaObject::invokeMethod(this, [this, id] { Q_EMIT frameAvailable(id); }, Qt::QueuedConnection);
    return true;
}

void TextureRegistry::unregisterTexture(std::int64_t id, std::function<void()> done) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        if (found != entries_.end()) {
            entry = found->second;
            entries_.erase(found);
            // Once erased, the entry can't be found by new copies, so the count only falls. With
            // two copies running, the first to end leaves 1 and the second reaches 0 and passes
            // `done` on.
            if (entry->copying > 0) {
                entry->done = std::move(done);
                done = {};
            }
        }
    }
    // Also reached for an unknown id, whose `done` is still called.
    if (done) complete(std::move(done));
    if (entry) Q_EMIT textureUnregistered(id);
}

bool TextureRegistry::isRegistered(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    return entries_.count(id) > 0;
}

bool TextureRegistry::copyFrame(std::int64_t id, std::size_t width, std::size_t height,
                                const std::function<void(const plugin::PixelBuffer& frame)>& use) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        if (found == entries_.end()) return false;
        entry = found->second;
        ++entry->copying;
    }
    // Runs without the lock, so the texture's code may call back into the registry without
    // deadlock.
    const plugin::PixelBuffer* frame = entry->texture->copy(width, height);
    const bool given = frame && frame->buffer && frame->width > 0 && frame->height > 0;
    if (given) use(*frame);
    // Released even when the frame was rejected as empty; `use` must be finished with the pixels
    // when it returns.
    if (frame && frame->release) frame->release(frame->releaseContext);

    std::function<void()> done;
    {
        std::lock_guard lock(mutex_);
        if (--entry->copying == 0) done = std::move(entry->done);
    }
    if (done) complete(std::move(done));
    return given;
}

void TextureRegistry::complete(std::function<void()> done) {
    // Always later and on this object's thread: the caller may hold its own locks, or be the
    // drawing thread.
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done)]() mutable {
            done();
            done = {};
        },
        Qt::QueuedConnection);
}

} // namespace ks

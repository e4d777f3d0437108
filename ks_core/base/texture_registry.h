#pragma once

#include "ks_core/base/plugin_registrar.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace ks {

// The host's registry of plug-in textures. Plug-ins register and unregister on this object's
// thread; frames are announced from any thread and reach `frameAvailable` on this object's
// thread; the item that shows a texture copies its frames on the drawing thread with `copyFrame`.
// An unregistration completes once no copy of the texture is under way.
class TextureRegistry final : public QObject, public plugin::TextureRegistrar {
    Q_OBJECT

public:
    explicit TextureRegistry(QObject* parent = nullptr);
    ~TextureRegistry() override;

    std::int64_t registerTexture(plugin::PixelBufferTexture* texture) override;
    bool markTextureFrameAvailable(std::int64_t id) override;
    void unregisterTexture(std::int64_t id, std::function<void()> done) override;

    bool isRegistered(std::int64_t id) const;

    // Takes the texture's current frame, hands it to `use` and gives it back, in one call, so
    // that nothing stays lent between calls. False when the id is unknown or there is no frame.
    bool copyFrame(std::int64_t id, std::size_t width, std::size_t height,
                   const std::function<void(const plugin::PixelBuffer& frame)>& use);

Q_SIGNALS:
    void frameAvailable(qint64 id);
    void textureUnregistered(qint64 id);

private:
    struct Entry {
        plugin::PixelBufferTexture* texture = nullptr;
        int copying = 0;
        std::function<void()> done; // set once unregistered while a copy was under way
    };

    void complete(std::function<void()> done);

    mutable std::mutex mutex_;
    std::map<std::int64_t, std::shared_ptr<Entry>> entries_;
    std::int64_t nextId_ = 1;
};

} // namespace ks

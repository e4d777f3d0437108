#pragma once

// What a native plug-in library sees of the host: the registrar that its registration function
// receives, a messenger for its channels and a registrar of pixel-buffer textures. Everything here
// is an interface, so that a library loaded at run time shares no code with the program and only
// calls it through these tables.

#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ks::plugin {

// A frame lent by a texture: RGBA, 4 bytes a pixel, top row first. It stays valid, and unchanged,
// until the host calls `release` with `releaseContext`.
struct PixelBuffer {
    const std::uint8_t* buffer = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
    void (*release)(void* context) = nullptr;
    void* releaseContext = nullptr;
};

// A texture whose frames the host copies out when it draws: `copy` is called with the size the
// host would like (which it may ignore) on the host's drawing thread, and returns the frame, or
// none when it has no frame yet.
struct PixelBufferTexture {
    std::function<const PixelBuffer*(std::size_t width, std::size_t height)> copy;
};

class TextureRegistrar {
public:
    virtual ~TextureRegistrar() = default;
    // The texture's id (ids are positive), or -1 when it is refused. The texture must outlive its
    // registration.
    virtual std::int64_t registerTexture(PixelBufferTexture* texture) = 0;
    // Tells the host that a new frame is ready; any thread may call it. False for an unknown id.
    virtual bool markTextureFrameAvailable(std::int64_t id) = 0;
    // Forgets the texture. `done` is called, on the host's thread, once the host no longer copies
    // from it, and is then dropped; the texture may go after that.
    virtual void unregisterTexture(std::int64_t id, std::function<void()> done) = 0;
};

// A handler's means of answering one call, once.
class MethodResponder {
public:
    virtual ~MethodResponder() = default;
    virtual void success(const QVariant& value = {}) = 0;
    virtual void error(const QString& code, const QString& message) = 0;
    virtual void notImplemented() = 0;
};

// Called on the host's thread for each call on a channel; a responder dropped unanswered answers
// "not implemented".
using MethodHandler =
    std::function<void(const QString& method, const QVariant& arguments, std::unique_ptr<MethodResponder> reply)>;

class PluginMessenger {
public:
    virtual ~PluginMessenger() = default;
    // Answers the channel's calls with the handler until the plug-in goes.
    virtual void setMethodCallHandler(const QString& channel, MethodHandler handler) = 0;
};

// The object a plug-in hands to the host, destroyed when the host ends its plug-ins.
class Plugin {
public:
    virtual ~Plugin() = default;
};

class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual PluginMessenger* messenger() = 0;
    virtual TextureRegistrar* textureRegistrar() = 0;
    // The host owns the plug-in from then on.
    virtual void addPlugin(std::unique_ptr<Plugin> plugin) = 0;
};

// The type of a library's exported registration function.
using RegisterWithRegistrar = void (*)(PluginRegistrar* registrar);

} // namespace ks::plugin

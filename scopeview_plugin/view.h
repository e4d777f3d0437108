#pragma once

#include "ks_core/base/plugin_registrar.h"

#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace scopeview {

// One visualizer view: the projectM engine borrowed by its own render thread (see SharedEngine), drawing
// into a framebuffer, its frames read back through two pixel-pack buffers and lent to the host as
// a pixel-buffer texture. Made, stopped and destroyed on the host's thread; the render thread and
// the host's drawing thread share it.
//
// Two locks, never held together: the input lock guards what the channel queues (size, preset,
// samples) and the results it reads; the frame lock guards the finished frame, and is held from
// the host's copy until its release.
class View {
public:
    struct PendingPreset {
        std::int64_t requestId = 0;
        std::vector<std::uint8_t> data;
        bool smooth = true;
    };

    // Registers the texture and starts the render thread. `displayName` is the X display the
    // thread opens its context on (empty: the environment's).
    View(ks::plugin::TextureRegistrar* registrar, std::int64_t width, std::int64_t height, const std::string& texturePath,
         int fps, double transition, std::string displayName);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    std::int64_t textureId() const { return textureId_; }
    // False when the render thread could not be started.
    bool started() const { return !startFailed_; }

    void addPcm(const float* samples, std::size_t count);
    std::int64_t queuePreset(std::vector<std::uint8_t> data, bool smooth);
    void resize(std::int64_t width, std::int64_t height);
    QVariantMap status();
    QVariantMap snapshot();
    // Ends the render thread and waits for it; nothing happens once it has ended.
    void stop();

    // The texture's copy callback and its release.
    const ks::plugin::PixelBuffer* copyPixels(std::size_t width, std::size_t height);
    static void releaseFrame(void* context);

private:
    void renderLoop();
    void setError(const std::string& text);

    ks::plugin::TextureRegistrar* registrar_;
    std::int64_t textureId_ = -1;
    std::atomic<bool> running_{true};
    std::atomic<std::int64_t> lastPcmNs_;
    std::atomic<std::int64_t> taken_{0};
    bool startFailed_ = false;

    std::mutex inputMutex_;
    std::uint64_t pendingWidth_ = 0;
    std::uint64_t pendingHeight_ = 0;
    bool resizePending_ = false;
    std::optional<PendingPreset> pendingPreset_;
    std::vector<float> pcm_;
    std::int64_t requestCounter_ = 0;
    std::int64_t loaded_ = 0;
    std::string error_;
    std::string loadError_;

    std::mutex frameMutex_;
    std::vector<std::uint8_t> front_;
    std::uint64_t frontWidth_ = 0;
    std::uint64_t frontHeight_ = 0;
    ks::plugin::PixelBuffer pixelBuffer_;

    // The render thread's alone after construction.
    std::uint64_t width_;
    std::uint64_t height_;
    std::string texturePath_;
    int fps_;
    double transition_;
    std::string displayName_;

    ks::plugin::PixelBufferTexture texture_;
    std::thread thread_;
};

} // namespace scopeview

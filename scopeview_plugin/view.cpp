/*
 * Runs one view as a hand-over between the host's calls and a render thread. Calls leave samples,
 * the latest preset and the latest size behind the input lock; each turn of the render loop takes
 * them all at once, feeds projectM, and draws if samples came recently. Pixels travel from the
 * framebuffer through a pixel-pack buffer into a flipped copy, which is swapped into the front
 * frame behind the frame lock. From there the host borrows it through the texture callback, or
 * copies it with a snapshot.
 */
#include "scopeview_plugin/view.h"

#include "scopeview_plugin/shared_engine.h"
#include "scopeview_plugin/render_steps.h"

#include <GL/glew.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace scopeview {
namespace {

std::int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The framebuffer drawn into and the two pixel-pack buffers that read it back in turn.
struct RenderTargets {
    GLuint fbo = 0;
    GLuint rbo = 0;
    GLuint pbo[2] = {0, 0};
    // Counts the reads started since create(); the first has no earlier read to fetch.
    std::uint64_t readbacks = 0;

    // Needs the engine's context current. Each pack buffer holds four bytes a pixel, so 480 by 270
    // takes 518,400 bytes.
    void create(std::uint64_t width, std::uint64_t height) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &rbo);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenBuffers(2, pbo);
        for (GLuint buffer : pbo) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
            glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(width * height * 4), nullptr, GL_STREAM_READ);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        readbacks = 0;
    }

    // Zeroing the names makes a second call harmless; create() must run before the targets are
    // drawn into again.
    void remove() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (rbo) glDeleteRenderbuffers(1, &rbo);
        for (GLuint& buffer : pbo)
            if (buffer) glDeleteBuffers(1, &buffer);
        fbo = rbo = pbo[0] = pbo[1] = 0;
    }
};

} // namespace

View::View(ks::plugin::TextureRegistrar* registrar, std::int64_t width, std::int64_t height, const std::string& texturePath,
           int fps, double transition, std::string displayName)
    : registrar_(registrar), lastPcmNs_(steadyNowNs()), width_(sizeOrOne(width)), height_(sizeOrOne(height)),
      texturePath_(texturePath), fps_(clampFps(fps)), transition_(transition), displayName_(std::move(displayName)) {
    // Set before the texture is registered, as the host may ask for a frame from then on. It
    // captures a bare pointer, so the view has to outlive the registration.
    texture_.copy = [this](std::size_t w, std::size_t h) { return copyPixels(w, h); };
    if (registrar_) textureId_ = registrar_->registerTexture(&texture_);
    // An exception leaving the constructor would skip the destructor and leave the texture
    // registered to a dead object. Catching it keeps the view whole, and started() tells the
    // caller to unregister it.
    try {
        thread_ = std::thread([this] { renderLoop(); });
    } catch (const std::system_error&) {
        startFailed_ = true;
    }
}

View::~View() { stop(); }

// A second call finds nothing to join. It must not run on the render thread, which would then be
// joining itself.
void View::stop() {
    running_.exchange(false);
    if (thread_.joinable()) thread_.join();
}

// The time is stamped even when count is 0, so an empty call also keeps the view drawing.
void View::addPcm(const float* samples, std::size_t count) {
    lastPcmNs_.exchange(steadyNowNs());
    std::lock_guard lock(inputMutex_);
    pcm_.insert(pcm_.end(), samples, samples + count);
    capPcmQueue(pcm_);
}

// Only the newest request waits: if 4 and 5 are queued within one turn, 4 is dropped and no result
// for it is ever reported. Numbers start at 1, which leaves 0 in loaded_ to mean that no preset
// has been tried yet.
std::int64_t View::queuePreset(std::vector<std::uint8_t> data, bool smooth) {
    std::lock_guard lock(inputMutex_);
    const std::int64_t number = ++requestCounter_;
    pendingPreset_ = PendingPreset{number, std::move(data), smooth};
    return number;
}

void View::resize(std::int64_t width, std::int64_t height) {
    std::lock_guard lock(inputMutex_);
    pendingWidth_ = sizeOrOne(width);
    pendingHeight_ = sizeOrOne(height);
    resizePending_ = true;
}

QVariantMap View::status() {
    std::lock_guard lock(inputMutex_);
    QVariantMap map{{QStringLiteral("loaded"), qint64(loaded_)}};
    if (!error_.empty()) map.insert(QStringLiteral("error"), QString::fromStdString(error_));
    if (!loadError_.empty()) map.insert(QStringLiteral("loadError"), QString::fromStdString(loadError_));
    map.insert(QStringLiteral("taken"), qint64(taken_.load()));
    return map;
}

// The byte array copies the pixels while the lock is held, so the result does not change with
// later frames. Before the first finished frame the map is empty.
QVariantMap View::snapshot() {
    std::lock_guard lock(frameMutex_);
    if (front_.empty()) return {};
    return {{QStringLiteral("width"), qint64(frontWidth_)},
            {QStringLiteral("height"), qint64(frontHeight_)},
            {QStringLiteral("pixels"), QByteArray(reinterpret_cast<const char*>(front_.data()), qsizetype(front_.size()))}};
}

// The requested size is ignored; the frame comes in the size it was drawn. A non-null result
// leaves the mutex locked, so the host must call the release, on the same thread, before anything
// else here can take the frame lock. Meanwhile the render thread waits at its swap, which keeps
// the lent pointer valid.
const ks::plugin::PixelBuffer* View::copyPixels(std::size_t, std::size_t) {
    frameMutex_.lock();
    if (front_.empty()) {
        frameMutex_.unlock();
        return nullptr;
    }
    ++taken_;
    pixelBuffer_ = {front_.data(), std::size_t(frontWidth_), std::size_t(frontHeight_), &View::releaseFrame, this};
    // The frame lock stays held until the host releases the frame.
    return &pixelBuffer_;
}

void View::releaseFrame(void* context) { static_cast<View*>(context)->frameMutex_.unlock(); }

void View::setError(const std::string& text) {
    std::lock_guard lock(inputMutex_);
    error_ = text;
}

void View::renderLoop() {
    // Preset bytes come from the user's imports: they go to files of our own naming in a folder
    // only this user can read, removed when the thread ends.
    QTemporaryDir presetFolder(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrand-scopeview-XXXXXX")));
    if (!presetFolder.isValid()) {
        setError("projectM could not start");
        return;
    }
    Engine* borrowed = nullptr;
    try {
        borrowed = SharedEngine::borrow({displayName_, texturePath_, fps_, int(std::lround(std::max(0.0, transition_)))},
                                        width_, height_, running_);
    } catch (const std::runtime_error& error) {
        setError(error.what());
        return;
    }
    // Null means the view was stopped while waiting: there is no error to report and no engine to
    // give back.
    if (!borrowed) return;
    GlContext* gl = borrowed->gl.get();
    MilkdropEngine* engine = borrowed->milkdrop.get();

    RenderTargets targets;
    targets.create(width_, height_);
    const std::size_t chunk = std::size_t(std::max(1, PCM::maxsamples));
    const std::chrono::nanoseconds period(framePeriodNs(fps_));
    auto deadline = std::chrono::steady_clock::now();
    int next = 0; // the pixel-pack buffer that receives the next read
    bool hasLoaded = false;
    std::vector<std::uint8_t> back;
    QString previousFile;

    while (running_.load()) {
        std::optional<std::pair<std::uint64_t, std::uint64_t>> size;
        std::optional<PendingPreset> preset;
        std::vector<float> samples;
        {
            // The lock covers only the hand-over. Writing the preset file and drawing happen
            // outside it, so the host's calls do not wait for a frame.
            std::lock_guard lock(inputMutex_);
            if (resizePending_) {
                size.emplace(pendingWidth_, pendingHeight_);
                resizePending_ = false;
            }
            preset = std::exchange(pendingPreset_, std::nullopt);
            samples.swap(pcm_);
        }

        // The old targets are deleted and new ones made with the same context current. The last
        // read from the old ones is lost, and the front frame keeps its old size until the second
        // read at the new size.
        if (size && (size->first != width_ || size->second != height_)) {
            targets.remove();
            width_ = size->first;
            height_ = size->second;
            targets.create(width_, height_);
            gl->ensureSurface(width_, height_);
            engine->projectM_resetGL(int(width_), int(height_));
        }

        if (preset) {
            bool presetFailed = false;
            std::string failText;
            const QString file = presetFolder.filePath(QStringLiteral("preset-%1.milk").arg(preset->requestId));
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly)
                || out.write(reinterpret_cast<const char*>(preset->data.data()), qint64(preset->data.size()))
                       != qint64(preset->data.size())) {
                presetFailed = true;
                failText = "The preset could not be written to a temporary file.";
            }
            // Closing flushes what QFile has buffered before projectM opens the file by name.
            out.close();
            if (!presetFailed) {
                // One entry at a time: the playlist never grows.
                engine->clearPlaylist();
                const unsigned index = engine->addPresetURL(file.toStdString(), "preset", RatingList{3, 3});
                engine->selectPreset(index, !preset->smooth);
                // Loading reports its failure through the engine's event, so it is collected
                // straight after the switch, while it can only belong to this preset.
                if (auto failure = engine->takeFailure()) {
                    presetFailed = true;
                    failText = std::move(*failure);
                }
            }
            // status() leaves out an empty load error, so a failure always gets some text.
            if (presetFailed && failText.empty()) failText = "projectM could not load the preset.";
            if (!previousFile.isEmpty()) QFile::remove(previousFile);
            previousFile = file;
            {
                std::lock_guard lock(inputMutex_);
                // The sign carries the outcome: request 7 is reported as 7 when it loaded and as
                // -7 when it failed.
                loaded_ = presetFailed ? -preset->requestId : preset->requestId;
                loadError_ = failText;
            }
            // Stays set when a later preset fails, so frames go on being published.
            if (!presetFailed) hasLoaded = true;
        }

        // With a chunk of 2,048 frames, 5,000 floats are fed as 2,048 and then 452 frames, and
        // position moves by 4,096 and then 904. The count handed over is in floats, not frames.
        for (std::size_t position = 0; const std::size_t frames : feedChunks(samples.size(), chunk)) {
            engine->pcm()->addPCMfloat_2ch(samples.data() + position, int(frames * 2));
            position += frames * 2;
        }

        // Without new samples drawing stops after 250 ms and the last frame stays in place, while
        // presets and sizes are still taken each turn.
        if (steadyNowNs() - lastPcmNs_.load() <= drawWindowNs) {
            glBindFramebuffer(GL_FRAMEBUFFER, targets.fbo);
            glViewport(0, 0, GLsizei(width_), GLsizei(height_));
            engine->renderFrame();
            GLint drawn = 0;
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
            if (hasLoaded) {
                // Read what the last pass drew into: our framebuffer, or the context's own surface
                // when projectM ends on framebuffer 0.
                glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawn));
                glReadBuffer(drawn == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
                // RGBA rows are a multiple of four bytes, so no padding is added and the rows
                // match the stride flipRowsOpaque works with.
                glPixelStorei(GL_PACK_ALIGNMENT, 4);
                glBindBuffer(GL_PIXEL_PACK_BUFFER, targets.pbo[next]);
                glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                // The buffers alternate, so a published frame is one read behind: the first read
                // fills one buffer, the second fills the other and publishes the first. Mapping
                // the older read avoids waiting for the one just started.
                if (targets.readbacks++ > 0) {
                    glBindBuffer(GL_PIXEL_PACK_BUFFER, targets.pbo[1 - next]);
                    if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
                        // After a swap this vector holds the former front frame, perhaps of
                        // another size, so it is sized anew each time.
                        back.assign(width_ * height_ * 4, 0);
                        flipRowsOpaque(static_cast<const std::uint8_t*>(mapped), width_, height_, back.data());
                        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
                        {
                            std::lock_guard lock(frameMutex_);
                            front_.swap(back);
                            frontWidth_ = width_;
                            frontHeight_ = height_;
                        }
                        // Called after the frame lock is released, so a host that asks for the
                        // frame at once can take it.
                        if (registrar_) registrar_->markTextureFrameAvailable(textureId_);
                    }
                }
                glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                next = 1 - next;
            }
        }

        // At 60 fps the deadline moves on by 16.666 ms. A turn that overruns starts counting again
        // from now, so slow frames are not followed by a burst of quick ones.
        deadline += period;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            deadline = now; // a late turn is not made up
        else
            std::this_thread::sleep_until(deadline);
    }

    // Deleting GL objects needs the context current, so this comes before the engine is given
    // back, which releases the context.
    targets.remove();
    glFinish();
    SharedEngine::giveBack(*borrowed);
}

} // namespace scopeview

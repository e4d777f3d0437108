#include "scopeview_plugin/shared_engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace scopeview {
namespace {

struct EngineSlot {
    std::mutex mutex;
    std::condition_variable givenBack;
    std::unique_ptr<Engine> engine;
    bool lent = false;
};

// Never destroyed (see SharedEngine).
EngineSlot& engineSlot() {
    static auto* slot = new EngineSlot();
    return *slot;
}

// The engine's texture folder: a link, in a folder of the process's own that only this user can
// read, to the borrowing view's texture folder, or to an empty folder beside it.
class TextureLink {
public:
    TextureLink() : root_(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrand-scopeview-XXXXXX"))) {
        if (root_.isValid()) QDir(root_.path()).mkdir(QStringLiteral("none"));
    }

    bool valid() const { return root_.isValid(); }
    QString path() const { return root_.filePath(QStringLiteral("textures")); }

    // Points the link at `folder` (none when empty); false when the link could not be made.
    bool pointAt(const std::string& folder) const {
        const QString target = folder.empty() ? root_.filePath(QStringLiteral("none")) : QString::fromStdString(folder);
        const QString staged = path() + QStringLiteral(".tmp");
        QFile::remove(staged);
        if (!QFile::link(target, staged)) return false;
        return std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path()).constData()) == 0;
    }

private:
    QTemporaryDir root_;
};

const TextureLink& textureLink() {
    static const TextureLink link;
    return link;
}

std::unique_ptr<Engine> newEngine(const EngineRequest& request, std::uint64_t width, std::uint64_t height) {
    auto engine = std::make_unique<Engine>();
    engine->gl = GlContext::create(request.displayName, width, height);
    if (!engine->gl) throw std::runtime_error("no OpenGL 3.3 context");
    if (!textureLink().valid() || !textureLink().pointAt(request.texturePath))
        throw std::runtime_error("projectM could not start");
    projectM::Settings settings;
    settings.fps = request.fps;
    settings.windowWidth = int(width);
    settings.windowHeight = int(height);
    // With the playlist load off, the preset folder is only where textures are looked for.
    settings.presetURL = textureLink().path().toStdString();
    settings.datadir = settings.presetURL;
    settings.smoothPresetDuration = request.transitionSeconds;
    settings.presetDuration = 1'000'000;
    settings.hardcutEnabled = false;
    settings.aspectCorrection = true;
    settings.shuffleEnabled = false;
    try {
        // A copy: the library defines no storage for the flag, so it cannot be passed by reference.
        const int flags = projectM::FLAG_DISABLE_PLAYLIST_LOAD;
        engine->milkdrop = std::make_unique<MilkdropEngine>(settings, flags);
    } catch (...) {
        throw std::runtime_error("projectM could not start");
    }
    engine->milkdrop->setPresetLock(true);
    return engine;
}

} // namespace

Engine* SharedEngine::borrow(const EngineRequest& request, std::uint64_t width, std::uint64_t height,
                             const std::atomic<bool>& wanted) {
    EngineSlot& slot = engineSlot();
    std::unique_lock lock(slot.mutex);
    // In short turns, so that a view stopped while it waits ends at once.
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;
    while (slot.lent) {
        if (!wanted.load()) return nullptr;
        if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("another view kept the visualizer");
        slot.givenBack.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (!slot.engine) {
        slot.engine = newEngine(request, width, height);
    } else {
        Engine& engine = *slot.engine;
        if (!engine.gl->makeCurrent() || !engine.gl->ensureSurface(width, height)) {
            engine.gl->release();
            throw std::runtime_error("no OpenGL 3.3 context");
        }
        if (!textureLink().pointAt(request.texturePath)) {
            engine.gl->release();
            throw std::runtime_error("projectM could not start");
        }
        // What the view before found is forgotten; this view's presets look in its own folder.
        engine.milkdrop->projectM_resetTextures();
    }
    slot.lent = true;
    Engine& engine = *slot.engine;
    engine.milkdrop->projectM_resetGL(int(width), int(height));
    engine.milkdrop->takeFailure();
    return &engine;
}

void SharedEngine::giveBack(Engine& engine) {
    engine.gl->release();
    EngineSlot& slot = engineSlot();
    {
        std::lock_guard lock(slot.mutex);
        slot.lent = false;
    }
    slot.givenBack.notify_one();
}

} // namespace scopeview

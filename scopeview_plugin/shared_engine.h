#pragma once

#include "scopeview_plugin/gl_context.h"

#include <libprojectM/projectM.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace scopeview {

// projectM that keeps the failure it reports while a preset loads, for the view to read after.
class MilkdropEngine final : public projectM {
public:
    using projectM::projectM;

    void presetSwitchFailedEvent(bool, unsigned int, const std::string& message) const override { failure_ = message; }
    // The failure reported since the last call, if any.
    std::optional<std::string> takeFailure() { return std::exchange(failure_, std::nullopt); }

private:
    mutable std::optional<std::string> failure_;
};

// What a view asks of the engine.
struct EngineRequest {
    std::string displayName; // the X display of the engine's context; empty: the environment's
    std::string texturePath; // where the view's presets find their textures; empty: nowhere
    int fps = 60;
    int transitionSeconds = 0;
};

// The engine with the hidden OpenGL context it draws in.
struct Engine {
    std::unique_ptr<GlContext> gl;
    std::unique_ptr<MilkdropEngine> milkdrop;
};

// The process's one projectM engine, lent to one view at a time and never destroyed. projectM 3.1
// cannot have two engines at once, as they share one background worker that any of them may wake
// in the middle of another's transition; nor can it destroy one, as its destructor frees the loaded
// preset after the loader that made it. So the first view makes the engine, and its display, frame
// rate and transition hold for the process; the textures are each view's own.
class SharedEngine {
public:
    // How long a view waits for the view before it to give the engine back.
    static constexpr std::chrono::seconds waitLimit{5};

    // The engine, current on this thread, sized for the view and looking for textures in its
    // folder; null when `wanted` turned false while the view waited. Throws std::runtime_error
    // when no context or no engine can be had, or when another view kept the engine for all of
    // waitLimit.
    static Engine* borrow(const EngineRequest& request, std::uint64_t width, std::uint64_t height,
                          const std::atomic<bool>& wanted);
    // Lets go of the engine's context and hands the engine to the next view; called on the thread
    // that borrowed it.
    static void giveBack(Engine& engine);
};

} // namespace scopeview

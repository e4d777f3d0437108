#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace scopeview {

// A hidden OpenGL 3.3 context on its own X display connection, current on the thread that made
// it, with a pixel buffer as its default surface. Made, used and dropped on one thread.
class GlContext {
public:
    // Null when the display, a pixel-buffer configuration, the 3.3 context or GLEW is not to be
    // had. An empty display name is the one of the environment.
    static std::unique_ptr<GlContext> create(const std::string& displayName, std::size_t width, std::size_t height);

    // Lets each view talk to the X server from its own thread; called before any view starts.
    static void allowThreads();

    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Lets go of the context on this thread, so that another thread can make it current.
    void release();
    // Makes the context current on this thread; false when the server refuses.
    bool makeCurrent();

    // Makes the default surface at least this large (it is never made smaller).
    bool ensureSurface(std::size_t width, std::size_t height);

private:
    struct Handles;
    explicit GlContext(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> handles_;
};

} // namespace scopeview

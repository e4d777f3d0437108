/*
 * Builds an off-screen GLX context step by step and keeps its X resources in one Handles object.
 * Creation returns null at the first step that fails, and the Handles destructor then frees
 * whatever had been made by that point. A finished context starts out current on the creating
 * thread; moving it means release() there first, then makeCurrent() on the other thread. Growing
 * the surface swaps in a new pbuffer under the same context, so GL objects such as textures
 * survive it.
 */
#include "scopeview_plugin/gl_context.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace scopeview {
namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// Xlib's default error handler ends the process; this one lets the caller judge by the returned
// context instead.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

struct GlContext::Handles {
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer surface = 0;
    std::size_t width = 0;
    std::size_t height = 0;

    // The order matters: the context is let go before it and its surface are destroyed, and the
    // display closes last because the other calls need it. Members still null or 0 are skipped,
    // which lets a half-built object be destroyed.
    ~Handles() {
        if (!display) return;
        glXMakeContextCurrent(display, None, None, nullptr);
        if (context) glXDestroyContext(display, context);
        if (surface) glXDestroyPbuffer(display, surface);
        XCloseDisplay(display);
    }

    GLXPbuffer makeSurface(std::size_t w, std::size_t h) const {
        const int attributes[] = {GLX_PBUFFER_WIDTH, int(w), GLX_PBUFFER_HEIGHT, int(h), GLX_PRESERVED_CONTENTS, True, None};
        return glXCreatePbuffer(display, config, attributes);
    }
};

void GlContext::allowThreads() { XInitThreads(); }

GlContext::GlContext(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

GlContext::~GlContext() = default;

std::unique_ptr<GlContext> GlContext::create(const std::string& displayName, std::size_t width, std::size_t height) {
    auto handles = std::make_unique<Handles>();
    handles->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!handles->display) return nullptr;

    const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                    GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8,
                                    GLX_DOUBLEBUFFER, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(handles->display, DefaultScreen(handles->display), configAttributes, &count);
    if (!configs || count == 0) {
        if (configs) XFree(configs);
        return nullptr;
    }
    handles->config = configs[0];
    // Frees only the array; the chosen configuration stays usable while the display is open.
    XFree(configs);

    const auto createContext = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!createContext) return nullptr;
    const int contextAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                                     GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, None};
    // A refused version is an X error; it must not end the process.
    XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    handles->context = createContext(handles->display, handles->config, nullptr, True, contextAttributes);
    // X errors arrive asynchronously. Waiting for the server here makes a refusal reach the
    // ignoring handler before the previous one is restored.
    XSync(handles->display, False);
    XSetErrorHandler(previous);
    if (!handles->context) return nullptr;

    // A size of 0 becomes 1, so the pbuffer has at least one pixel.
    handles->width = std::max<std::size_t>(width, 1);
    handles->height = std::max<std::size_t>(height, 1);
    handles->surface = handles->makeSurface(handles->width, handles->height);
    if (!handles->surface) return nullptr;
    if (!glXMakeContextCurrent(handles->display, handles->surface, handles->surface, handles->context)) return nullptr;

    glewExperimental = GL_TRUE;
    // GLEW looks up its functions through the current context, so this has to follow
    // glXMakeContextCurrent.
    if (glewInit() != GLEW_OK || !GLEW_VERSION_3_3) return nullptr;
    glGetError(); // glewInit leaves an error behind on some contexts
    return std::unique_ptr<GlContext>(new GlContext(std::move(handles)));
}

void GlContext::release() { glXMakeContextCurrent(handles_->display, None, None, nullptr); }

bool GlContext::makeCurrent() {
    const Handles& h = *handles_;
    return glXMakeContextCurrent(h.display, h.surface, h.surface, h.context);
}

// Each side grows on its own and neither shrinks: a 640x480 surface asked for 800x300 becomes
// 800x480. On success the context is current on the calling thread if a new surface was made; the
// old surface's pixels are not carried over.
bool GlContext::ensureSurface(std::size_t width, std::size_t height) {
    Handles& h = *handles_;
    if (width <= h.width && height <= h.height) return true;
    const std::size_t w = std::max(width, h.width);
    const std::size_t hh = std::max(height, h.height);
    const GLXPbuffer surface = h.makeSurface(w, hh);
    if (!surface) return false;
    if (!glXMakeContextCurrent(h.display, surface, surface, h.context)) {
        glXDestroyPbuffer(h.display, surface);
        // The old surface is still alive at this point, so the context can go back to it and the
        // recorded size stays true.
        glXMakeContextCurrent(h.display, h.surface, h.surface, h.context);
        return false;
    }
    glXDestroyPbuffer(h.display, h.surface);
    h.surface = surface;
    h.width = w;
    h.height = hh;
    return true;
}

} // namespace scopeview

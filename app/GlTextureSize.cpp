/*
 * Finds the largest OpenGL texture size by making a throwaway GLX context on its own X connection,
 * asking it and releasing everything again. getMaxTextureSize does this once per process and keeps
 * two results: the size, raised to the minimum, and whether a context worked at all. Callers need
 * the first call to have finished before isOpenGLAvailable means anything.
 */
#include "app/GlTextureSize.h"

#include <X11/Xlib.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include <mutex>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

/** One display connection with a context current on a tiny pbuffer, released in reverse order. */
class PrivateContext
{
public:
    explicit PrivateContext (const char* displayName)
    {
        display = XOpenDisplay (displayName);

        if (display == nullptr)
            return;

        // A server without GLX answers with protocol errors: they mean "no context", not an end.
        const auto previousHandler = XSetErrorHandler (ignoreXErrors);
        int errorBase = 0, eventBase = 0;

        if (glXQueryExtension (display, &errorBase, &eventBase))
        {
            const int attributes[] = { GLX_DRAWABLE_TYPE,
                                       GLX_PBUFFER_BIT,
                                       GLX_RENDER_TYPE,
                                       GLX_RGBA_BIT,
                                       GLX_DOUBLEBUFFER,
                                       True,
                                       GLX_DEPTH_SIZE,
                                       24,
                                       GLX_STENCIL_SIZE,
                                       8,
                                       None };
            int count = 0;

            if (auto* configs = glXChooseFBConfig (display, DefaultScreen (display), attributes, &count))
            {
                // The returned list is checked for entries before configs[0] is used; it is freed
                // in either case.
                if (count > 0)
                {
                    const int pbufferAttributes[] = { GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None };
                    pbuffer = glXCreatePbuffer (display, configs[0], pbufferAttributes);
                    context = glXCreateNewContext (display, configs[0], GLX_RGBA_TYPE, nullptr, True);
                }

                XFree (configs);
            }

            current = pbuffer != 0 && context != nullptr && glXMakeContextCurrent (display, pbuffer, pbuffer, context);
        }

        // Waits until the server has answered every request, so late errors still meet the
        // ignoring handler. Without it they could reach the previous one, and Xlib's default
        // handler ends the process. The handler is process-wide, hence the restore.
        XSync (display, False);
        XSetErrorHandler (previousHandler);
    }

    ~PrivateContext()
    {
        // Without a display the constructor made nothing else, so there is nothing to release.
        if (display == nullptr)
            return;

        // A context that is still current is not really destroyed until it is released, so it is
        // detached first.
        if (current)
            glXMakeContextCurrent (display, None, None, nullptr);

        if (context != nullptr)
            glXDestroyContext (display, context);

        if (pbuffer != 0)
            glXDestroyPbuffer (display, pbuffer);

        XCloseDisplay (display);
    }

    bool isCurrent() const noexcept { return current; }

private:
    Display* display = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
    bool current = false;
};

std::once_flag queried;
int processTextureSize = minimumTextureSize;
bool openGLAvailable = false;
} // namespace

int maxTextureSizeFromQuery (int queried) { return queried <= minimumTextureSize ? minimumTextureSize : queried; }

int queryMaxTextureSize (const char* displayName)
{
    PrivateContext context (displayName);

    if (! context.isCurrent())
        return 0;

    // Stays 0 if the query writes nothing, which callers read as failure.
    GLint size = 0;
    glGetIntegerv (GL_MAX_TEXTURE_SIZE, &size);
    return (int) size;
}

int getMaxTextureSize()
{
    // Threads that call during the first query wait for it, then read the finished values.
    std::call_once (queried,
                    []
                    {
                        const int size = queryMaxTextureSize (nullptr);
                        // Judged on the raw size, before the floor hides a failure: 0 gives false
                        // and 2048, 1024 gives true and 2048, 16384 gives true and 16384.
                        openGLAvailable = size > 0;
                        processTextureSize = maxTextureSizeFromQuery (size);
                    });

    return processTextureSize;
}

bool isOpenGLAvailable() { return openGLAvailable; }

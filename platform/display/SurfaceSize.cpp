// Kept apart from the display: the GLX and X11 headers define macros (None,
// Bool, Status) that clash with ordinary names.
#include "platform/display/SurfaceSize.h"

#include <EGL/egl.h>
#include <GL/glx.h>
#include <SDL2/SDL_syswm.h>

bool CurrentSurfaceSize(int* w, int* h)
{
    // GLX is SDL's choice on X11; EGL elsewhere (offscreen, Wayland, X11 forced to EGL).
    if (GLXDrawable drawable = glXGetCurrentDrawable()) {
        unsigned gw = 0, gh = 0;
        ::Display* dpy = glXGetCurrentDisplay();
        if (!dpy)
            return false;
        glXQueryDrawable(dpy, drawable, GLX_WIDTH, &gw);
        glXQueryDrawable(dpy, drawable, GLX_HEIGHT, &gh);
        *w = static_cast<int>(gw);
        *h = static_cast<int>(gh);
        return gw > 0 && gh > 0;
    }
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLDisplay dpy = eglGetCurrentDisplay();
    if (surface == EGL_NO_SURFACE || dpy == EGL_NO_DISPLAY)
        return false;
    EGLint ew = 0, eh = 0;
    if (!eglQuerySurface(dpy, surface, EGL_WIDTH, &ew) || !eglQuerySurface(dpy, surface, EGL_HEIGHT, &eh))
        return false;
    *w = ew;
    *h = eh;
    return ew > 0 && eh > 0;
}

bool IsWindowReconfigured(const SDL_Event& e)
{
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg)
        return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e.syswm.msg->subsystem == SDL_SYSWM_X11)
        return e.syswm.msg->msg.x11.event.type == ConfigureNotify;
#endif
    return false;
}

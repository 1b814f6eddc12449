#pragma once
// The OpenGL declarations: libepoxy's loader on the desktop, the GLES 3.0 headers (WebGL2) on the web.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

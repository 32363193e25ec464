#pragma once

// The OpenGL entry points: the desktop's through its loader, the browser's WebGL 2 (OpenGL ES
// 3.0) from the toolchain. The renderer keeps to what both have.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

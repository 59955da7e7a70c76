#pragma once

#include <functional>

//==============================================================================
/** The smallest maximum texture size the program assumes (also when no context can be made). */
constexpr int minimumTextureSize = 2048;

/** The queried size with its floor: 2048 for anything at or below it (a failed query leaves 0). */
int maxTextureSizeFromQuery (int queried);

/** GL_MAX_TEXTURE_SIZE read through a private GLX context (double buffered, depth 24, stencil 8,
    shared with no other) on the X display of that name (null: $DISPLAY); 0 when no display or no
    context can be had. The connection and context are made for the call and released after it. */
int queryMaxTextureSize (const char* displayName);

/** The program's maximum texture size, read once through the process-wide shared context and
    then remembered; its floor applies. */
int getMaxTextureSize();

/** True when the process-wide query found a working OpenGL context (only then does the window
    paint through OpenGL). False before getMaxTextureSize has run. */
bool isOpenGLAvailable();

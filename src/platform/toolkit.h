// GLUT (freeglut on the desktops, emscripten's own in a page), GLU and
// OpenGL, included the way each platform supplies them. Everything of the
// game that calls them includes this header and no other of theirs.
#pragma once

#if defined(QX_PLATFORM_WEB)
// The web toolkit comes with the compiler; it has no freeglut extensions.
#include <GL/glut.h>
#else
// freeglut, with its extensions (leaving the main loop among them).
#include <GL/freeglut.h>
#if defined(QX_PLATFORM_WINDOWS) && defined(GLUT_DISABLE_ATEXIT_HACK)
// On Windows freeglut's header routes glutInit and glutCreateWindow to
// entry points that also receive the C library's exit, so that freeglut
// ends the process through the program's own run-time library. That routing
// must stay on.
#error "freeglut must receive the program's exit routine on Windows"
#endif
#endif

#include <GL/glu.h>

# qx_toolkit: the windowing toolkit, GLU and OpenGL for the platform built
# for (QX_PLATFORM), which every target that calls them links; it tells their
# code the platform as QX_PLATFORM_X11, QX_PLATFORM_WINDOWS or QX_PLATFORM_WEB.
add_library(qx_toolkit INTERFACE)
string(TOUPPER "QX_PLATFORM_${QX_PLATFORM}" qx_platform_definition)
target_compile_definitions(qx_toolkit INTERFACE ${qx_platform_definition})

if(QX_PLATFORM STREQUAL "web")
  # The web toolkit and the emulation of fixed-function OpenGL come with the
  # compiler; the gaps they leave are filled in src/platform/web_gl_gaps.cpp.
  # Without the emulation's unsafe shortcuts, which warn on every visit; the
  # game's small frame keeps up with the display without them.
  target_link_options(qx_toolkit INTERFACE -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0)
  return()
endif()

find_package(OpenGL REQUIRED)
find_package(GLUT REQUIRED)
target_link_libraries(qx_toolkit INTERFACE GLUT::GLUT OpenGL::GLU OpenGL::GL)

if(QX_PLATFORM STREQUAL "windows")
  # The toolkit is a static library here, linked with the C and C++ run
  # times, so that qx.exe needs only the DLLs that come with Windows.
  target_compile_definitions(qx_toolkit INTERFACE FREEGLUT_STATIC)
  target_link_libraries(qx_toolkit INTERFACE winmm gdi32)
  target_link_options(qx_toolkit INTERFACE -static)
else()
  # The window is labelled for the desktop through Xlib.
  find_package(X11 REQUIRED)
  target_link_libraries(qx_toolkit INTERFACE X11::X11)
endif()

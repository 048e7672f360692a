// The game's keys as GLUT reports them: keyboard keys by their ASCII
// character, special keys by GLUT's codes. The web page's build reads
// the same lines for the page's own table of them (cmake/web_page.cmake).
#pragma once

inline constexpr unsigned char kEscapeKey = 27;
inline constexpr unsigned char kSpaceKey = 32;

inline constexpr int kLeftKey = 100;
inline constexpr int kUpKey = 101;
inline constexpr int kRightKey = 102;
inline constexpr int kDownKey = 103;

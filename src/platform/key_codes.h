// The game's keys as the toolkit reports them: keyboard keys by their ASCII
// character, special keys by the toolkit's codes.
#pragma once

inline constexpr unsigned char kEscapeKey = 27;
inline constexpr unsigned char kSpaceKey = 32;

inline constexpr int kLeftKey = 100;
inline constexpr int kUpKey = 101;
inline constexpr int kRightKey = 102;
inline constexpr int kDownKey = 103;

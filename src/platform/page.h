// What a web page's script reads of the running game.
#pragma once

#include <cstdint>

// Lets the page read `ticks`, the count of ticks so far, for its checks of
// the pace, for as long as the program runs. Nothing reads it on a desktop.
void letPageReadTicks(const std::uint32_t& ticks);

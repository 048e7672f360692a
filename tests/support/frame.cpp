/*
 * Measures captured frames by scanning all their pixels with a colour test and growing a box
 * around the matches, and writes a frame out as an image file.
 */
#include "support/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

void Frame::save(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width_, height_);
    // One write is enough, as the pixels lie row by row from the top, three bytes each.
    std::fwrite(pixels_.data(), sizeof(Rgb), pixels_.size(), file);
    std::fclose(file);
}

void Box::add(int x, int y) {
    // The first pixel sets all four edges; otherwise the initial zeros would hold left and top at
    // 0.
    if (empty()) {
        left = right = x;
        top = bottom = y;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    ++count;
}

Box boundsOf(const Frame& frame, const std::function<bool(Rgb)>& matches) {
    Box box;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (matches(frame.at(x, y))) {
                box.add(x, y);
            }
        }
    }
    return box;
}

bool isWhite(Rgb c) {
    return c.r >= 250 && c.g >= 250 && c.b >= 250;
}

bool isBackgroundGrey(Rgb c) {
    return std::abs(c.r - 128) <= 2 && std::abs(c.g - 128) <= 2 && std::abs(c.b - 128) <= 2;
}

bool isBoardGreen(Rgb c) {
    return c.g >= 250 && c.r < 140 && c.b < 140;
}

}  // namespace testing_support

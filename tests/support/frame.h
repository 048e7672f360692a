// A captured picture of the game's window and the measures the tests take
// of it. Row 0 is the top of the window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Rgb {
    std::uint8_t r, g, b;
};

class Frame {
public:
    Frame(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width * height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb& at(int x, int y) { return pixels_[static_cast<size_t>(y * width_ + x)]; }
    const Rgb& at(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }

    // Writes the frame as a binary PPM, for a person to look at.
    void save(const std::string& path) const;

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// The smallest rectangle holding every pixel that matched, edges inclusive.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    int count = 0;  // how many pixels matched

    bool empty() const { return count == 0; }
    void add(int x, int y);
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

Box boundsOf(const Frame& frame, const std::function<bool(Rgb)>& matches);

// The colours of the scene, with room for the rounding of the renderer.
bool isWhite(Rgb c);
bool isBackgroundGrey(Rgb c);
bool isBoardGreen(Rgb c);  // the board's green shades, not the floor's teal

}  // namespace testing_support

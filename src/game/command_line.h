// The command line as the toolkit receives it.
//
// The toolkit takes `-geometry` from the command line, but builds the window
// from uninitialised memory when the value does not give a full size: a
// position alone opens a window of random size, and values it cannot parse
// crash it. Such values are mended or refused here, before the toolkit sees
// them; everything else passes through untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a `-geometry` value asks for.
enum class GeometryValue {
    Full,          // a width, a height and maybe a position: the toolkit serves it
    PositionOnly,  // a position and no size
    Invalid,       // not a geometry, only one of width and height, or a size out of range
};

// Classifies a value written as X programs take it: [=][WxH][{+-}X{+-}Y],
// with width and height from 1 to 8192.
GeometryValue classifyGeometry(std::string_view value);

// The arguments ready for the toolkit, with every `-geometry` value that
// gives a position alone mended to the game's own size at that position.
class CommandLine {
public:
    CommandLine(int argc, char** argv);

    // The first `-geometry` value the toolkit cannot serve, if any; the line
    // is then not to be used.
    const std::optional<std::string>& refusedGeometry() const { return refused_; }

    // The mended arguments, in the form the toolkit takes them, valid while
    // the object lives.
    int argc() const { return static_cast<int>(args_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> args_;
    std::vector<char*> pointers_;  // into args_, ending in a null pointer
    std::optional<std::string> refused_;
};

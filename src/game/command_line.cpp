#include "game/command_line.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "game/game.h"

namespace {

constexpr std::string_view kGeometryOption = "-geometry";

// freeglut's options that take a value, each with what the value is.
struct ValueOption {
    std::string_view name;
    std::string_view value;
};
constexpr ValueOption kValueOptions[] = {
    {kGeometryOption, "a geometry, such as 600x600+0+0"},
    {"-display", "an X display, such as :0"},
};
constexpr long kLargestSide = 8192;

// X window coordinates are signed 16-bit numbers: a larger offset would wrap.
constexpr long kLargestOffset = 32767;

// How much of a refused value the message shows.
constexpr size_t kExcerptLength = 64;

bool startsOffset(std::string_view text) {
    return !text.empty() && (text.front() == '+' || text.front() == '-');
}

// Takes the digits at the front of `text`, if there are any.
std::optional<std::string_view> takeDigits(std::string_view& text) {
    size_t length = 0;
    while (length < text.size() && std::isdigit(static_cast<unsigned char>(text[length]))) {
        ++length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(0, length);
    text.remove_prefix(length);
    return digits;
}

// True if the decimal `digits`, leading zeros and all, are at most `largest`.
bool isAtMost(std::string_view digits, long largest) {
    const std::string_view trimmed = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    return trimmed.size() <= std::to_string(largest).size() &&
           (trimmed.empty() || std::stol(std::string(trimmed)) <= largest);
}

bool isSide(std::string_view digits) {
    return isAtMost(digits, kLargestSide) && digits.find_first_not_of('0') != std::string_view::npos;
}

// Takes a {+-}X{+-}Y position from the front of `text`, each offset within
// what X can place.
bool takePosition(std::string_view& text) {
    for (int axis = 0; axis < 2; ++axis) {
        if (!startsOffset(text)) {
            return false;
        }
        text.remove_prefix(1);
        const auto offset = takeDigits(text);
        if (!offset || !isAtMost(*offset, kLargestOffset)) {
            return false;
        }
    }
    return true;
}

}  // namespace

GeometryValue classifyGeometry(std::string_view value) {
    if (!value.empty() && value.front() == '=') {
        value.remove_prefix(1);
    }
    bool hasSize = false;
    if (!startsOffset(value)) {
        const auto width = takeDigits(value);
        if (value.empty() || (value.front() != 'x' && value.front() != 'X')) {
            return GeometryValue::Invalid;
        }
        value.remove_prefix(1);
        const auto height = takeDigits(value);
        if (!width || !height || !isSide(*width) || !isSide(*height)) {
            return GeometryValue::Invalid;
        }
        hasSize = true;
    }
    if (!value.empty() && (!takePosition(value) || !value.empty())) {
        return GeometryValue::Invalid;
    }
    return hasSize ? GeometryValue::Full : GeometryValue::PositionOnly;
}

std::string printableExcerpt(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string excerpt;
    for (const char c : text.substr(0, kExcerptLength)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') {
            excerpt += '\\';
            excerpt += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            excerpt += "\\x";
            excerpt += kHex[byte >> 4];
            excerpt += kHex[byte & 0xf];
        } else {
            excerpt += c;
        }
    }
    if (text.size() > kExcerptLength) {
        excerpt += "...";
    }
    return excerpt;
}

std::string geometryRefusal(std::string_view value) {
    return "qx: cannot open a window of geometry \"" + printableExcerpt(value) +
           "\"; give WxH+X+Y, W and H from 1 to " + std::to_string(kLargestSide) + ", X and Y at most " +
           std::to_string(kLargestOffset);
}

std::string displayRefusal(std::string_view name) {
    return "qx: cannot open display \"" + printableExcerpt(name) + "\"";
}

std::string missingValueRefusal(std::string_view option) {
    std::string line = "qx: " + std::string(option) + " needs a value";
    for (const ValueOption& known : kValueOptions) {
        if (known.name == option) {
            line += ": " + std::string(known.value);
        }
    }
    return line;
}

CommandLine::CommandLine(int argc, char** argv) : args_(argv, argv + argc) {
    // The scan starts after the program's own name, whatever that is. Each
    // option that takes a value takes the next argument, whatever it is, as
    // freeglut does; one with nothing after it is refused.
    for (size_t i = 1; i < args_.size(); ++i) {
        const auto option = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                         [&](const ValueOption& known) { return args_[i] == known.name; });
        if (option == std::end(kValueOptions)) {
            continue;
        }
        if (i + 1 == args_.size()) {
            if (!refusal_) {
                refusal_ = missingValueRefusal(args_[i]);
            }
            break;
        }
        std::string& value = args_[++i];
        if (option->name != kGeometryOption) {
            display_ = value;
            continue;
        }
        switch (classifyGeometry(value)) {
            case GeometryValue::Full: break;
            case GeometryValue::PositionOnly: {
                const size_t position = value.find_first_of("+-");
                value = std::to_string(kWindowSize) + "x" + std::to_string(kWindowSize) + value.substr(position);
                break;
            }
            case GeometryValue::Invalid:
                if (!refused_) {
                    refused_ = value;
                    refusal_ = geometryRefusal(value);
                }
                break;
        }
    }
    for (std::string& arg : args_) {
        pointers_.push_back(arg.data());
    }
    pointers_.push_back(nullptr);
}

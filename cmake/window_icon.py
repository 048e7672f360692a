#!/usr/bin/env python3
"""Writes the window's icon as C++ source, in the layout of X11's
_NET_WM_ICON: for each image its width, its height, then its pixels row by
row from the top, each 0xAARRGGBB with the colour not premultiplied.

    window_icon.py OUTPUT.cpp ICO PNG...

The smaller images come from the Windows icon's bitmaps, made from the same
SVG; each PNG (8-bit RGBA, not interlaced, as rsvg-convert writes them) adds
a larger one. The output depends on the input bytes alone.
"""
import struct
import sys
import zlib


def png_pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                sys.exit(f"{path}: not 8-bit RGBA without interlacing")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + nearest) & 0xFF
            elif kind != 0:
                sys.exit(f"{path}: unknown filter {kind}")
        rows.append(line)
        previous = line
    pixels = []
    for line in rows:
        for x in range(width):
            r, g, b, a = line[4 * x:4 * x + 4]
            pixels.append(a << 24 | r << 16 | g << 8 | b)
    return width, height, pixels


def ico_bitmaps(path):
    """The 32-bit bitmaps of an icon file, each as (width, height, pixels)."""
    data = open(path, "rb").read()
    _, kind, count = struct.unpack("<HHH", data[:6])
    if kind != 1:
        sys.exit(f"{path}: not an icon")
    images = []
    for index in range(count):
        entry = struct.unpack("<BBBBHHII", data[6 + 16 * index:22 + 16 * index])
        offset = entry[7]
        if data[offset:offset + 4] == b"\x89PNG":
            continue
        header, width, doubled, _, bits = struct.unpack("<IiiHH", data[offset:offset + 16])
        height = doubled // 2
        if bits != 32:
            sys.exit(f"{path}: image {index} has {bits} bits a pixel")
        start = offset + header
        pixels = []
        for y in range(height - 1, -1, -1):  # stored from the bottom row up
            row = start + y * width * 4
            for x in range(width):
                b, g, r, a = data[row + 4 * x:row + 4 * x + 4]
                pixels.append(a << 24 | r << 16 | g << 8 | b)
        images.append((width, height, pixels))
    return images


def main():
    output, ico, pngs = sys.argv[1], sys.argv[2], sys.argv[3:]
    images = ico_bitmaps(ico)
    largest = max(width for width, _, _ in images)
    images += [image for image in map(png_pixels, pngs) if image[0] > largest]
    images.sort(key=lambda image: image[0])
    values = []
    for width, height, pixels in images:
        values += [width, height] + pixels
    lines = [
        "// The window's icon, made at build time by cmake/window_icon.py from the",
        f"// game's icon images, {images[0][0]} to {images[-1][0]} pixels square.",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        "extern const std::uint32_t kWindowIcon[];",
        "extern const std::size_t kWindowIconLength;",
        "",
        "const std::uint32_t kWindowIcon[] = {",
    ]
    for at in range(0, len(values), 8):
        lines.append("    " + ", ".join(f"0x{v:08x}" for v in values[at:at + 8]) + ",")
    lines += ["};", "const std::size_t kWindowIconLength = sizeof kWindowIcon / sizeof kWindowIcon[0];", ""]
    with open(output, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


main()

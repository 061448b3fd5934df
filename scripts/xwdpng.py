#!/usr/bin/env python3
"""Writes a PNG of a virtual X server's screen, or of a part of it.

    xwdpng.py SCREEN_FILE OUT.png [X Y WIDTH HEIGHT]

SCREEN_FILE is the screen image that `Xvfb -fbdir DIR` keeps in
DIR/Xvfb_screen0 (XWD format, 24 or 32 bits per pixel, true colour). Only
the Python standard library is used.
"""

import struct
import sys
import zlib


def read_screen(path):
    with open(path, "rb") as file:
        data = file.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version = fields[0], fields[1]
    if version != 7:
        raise SystemExit("%s: not an XWD file of version 7" % path)
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    colour_count = fields[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit("%s: %d bits per pixel are not supported" % (path, bits_per_pixel))
    start = header_size + colour_count * 12
    return (data[start:start + bytes_per_line * height], width, height, bytes_per_line,
            bits_per_pixel // 8, byte_order, (red_mask, green_mask, blue_mask))


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def rgb_rows(screen, box):
    pixels, width, height, stride, size, byte_order, masks = screen
    x0, y0, w, h = box if box else (0, 0, width, height)
    w, h = min(w, width - x0), min(h, height - y0)
    shifts = [shift_of(mask) for mask in masks]
    order = "little" if byte_order == 0 else "big"
    rows = []
    for y in range(y0, y0 + h):
        line = pixels[y * stride:(y + 1) * stride]
        row = bytearray(b"\0")   # filter type: none
        for x in range(x0, x0 + w):
            value = int.from_bytes(line[x * size:(x + 1) * size], order)
            row += bytes(((value & mask) >> shift) & 0xFF for mask, shift in zip(masks, shifts))
        rows.append(bytes(row))
    return rows, w, h


def write_png(path, rows, width, height):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                   + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__)
        return
    if len(sys.argv) not in (3, 7):
        sys.stderr.write(__doc__)
        raise SystemExit(2)
    box = tuple(int(value) for value in sys.argv[3:7]) if len(sys.argv) == 7 else None
    rows, width, height = rgb_rows(read_screen(sys.argv[1]), box)
    write_png(sys.argv[2], rows, width, height)


if __name__ == "__main__":
    main()

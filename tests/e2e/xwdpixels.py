#!/usr/bin/env python3
"""Reads an X window dump (xwd) of a 16-bit screen.

  xwdpixels.py FILE size            -> "W H"
  xwdpixels.py FILE at X Y [X Y...] -> the raw pixel value of each point, hex
  xwdpixels.py FILE count VALUE [X0 Y0 X1 Y1] -> how many pixels hold VALUE (in the box)
"""
import struct
import sys


def load(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel != 16:
        sys.exit(f"expected a 16-bit screen, got {bits_per_pixel} bits per pixel (depth {depth})")
    start = header_size + 12 * ncolors
    fmt = "<H" if byte_order == 0 else ">H"

    def pixel(x, y):
        return struct.unpack_from(fmt, data, start + y * bytes_per_line + 2 * x)[0]

    return width, height, pixel


def main():
    path, what = sys.argv[1], sys.argv[2]
    width, height, pixel = load(path)
    args = [int(a, 0) for a in sys.argv[3:]]
    if what == "size":
        print(width, height)
    elif what == "at":
        print(" ".join(f"0x{pixel(args[i], args[i + 1]):04X}" for i in range(0, len(args), 2)))
    elif what == "count":
        value = args[0]
        x0, y0, x1, y1 = args[1:5] if len(args) >= 5 else (0, 0, width, height)
        print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if pixel(x, y) == value))
    else:
        sys.exit("unknown request " + what)


if __name__ == "__main__":
    main()

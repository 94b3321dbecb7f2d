#!/usr/bin/env python3
"""How long a key takes to move a paddle on a screen.

  feel.py SCREEN X DISPLAY KEY [TIMEOUT_MS]
      -> the milliseconds from the moment KEY went down on DISPLAY (xdotool keydown) to the
         first look at SCREEN (an X server's own screen file, 16 or 32 bits a pixel, read at any
         moment without holding the server up) that shows the paddle in column X (a 1:1 picture)
         somewhere else; the key is let go after. "none" when it did not move within TIMEOUT_MS.
"""
import mmap
import struct
import subprocess
import sys
import time

FIELD = {16: 0x00C8, 32: 0x001841}


def main():
    path, x, display, key = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    timeout = float(sys.argv[5]) / 1000 if len(sys.argv) > 5 else 2.0
    with open(path, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    fields = struct.unpack(">25I", data[:100])
    header, height, bpp, bpl, ncolors = fields[0], fields[5], fields[11], fields[12], fields[19]
    start = header + 12 * ncolors
    size = bpp // 8
    fmt = "<H" if bpp == 16 else "<I"
    mask = 0xFFFF if bpp == 16 else 0xFFFFFF
    field = FIELD[bpp]

    def top():
        for y in range(height):
            v = struct.unpack_from(fmt, data, start + y * bpl + x * size)[0] & mask
            if v != field:
                return y
        return None

    before = top()
    env = {"DISPLAY": display, "PATH": "/usr/bin:/bin"}
    subprocess.run(["xdotool", "keydown", key], env=env, check=True)
    down = time.monotonic()
    moved = None
    while time.monotonic() - down < timeout:
        if top() != before:
            moved = time.monotonic()
            break
        time.sleep(0.0005)
    subprocess.run(["xdotool", "keyup", key], env=env, check=True)
    print("none" if moved is None else f"{(moved - down) * 1000:.1f}")


main()

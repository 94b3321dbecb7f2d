#!/usr/bin/env python3
"""The time from a key press to the left paddle moving on the screen.

  key_to_screen.py SCREEN PW PH PRESSES
      -> one line per press: milliseconds from the key to the screen

SCREEN is the X server's own screen file (Xvfb -fbdir), read at any moment
without holding the server up; the picture of PW x PH is scaled to the screen
with its aspect kept, centred. The left paddle (at the picture's left edge)
is found in its middle column; then W or S (whichever keeps it near the middle)
goes down through XTest, the moment taken as the request leaves for the server,
and the screen is looked at every 0.2 ms until the pixel just beyond the paddle's
edge changes; then the key goes up. Presses are spread over the refresh at random.
Needs only libX11 and libXtst (through ctypes) and the DISPLAY of that server.
"""
import ctypes
import mmap
import random
import struct
import sys
import time
from collections import Counter


class Screen:
    def __init__(self, path):
        f = open(path, "rb")
        self.map = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        fields = struct.unpack(">25I", self.map[:100])
        header_size, self.width, self.height = fields[0], fields[4], fields[5]
        byte_order, bits, self.stride, ncolors = fields[7], fields[11], fields[12], fields[19]
        self.start = header_size + 12 * ncolors
        self.size = bits // 8
        self.code = ("<" if byte_order == 0 else ">") + ("H" if bits == 16 else "I")

    def pixel(self, x, y):
        return struct.unpack_from(self.code, self.map, self.start + y * self.stride + x * self.size)[0]


def main():
    screen_file, pw, ph, presses = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    screen = Screen(screen_file)
    scale = min(screen.width / pw, screen.height / ph)
    ox, oy = int((screen.width - int(pw * scale)) / 2), int((screen.height - int(ph * scale)) / 2)
    top_y, bottom_y = oy, oy + int(ph * scale)
    x = ox + int(16 * scale)  # the paddle's middle column

    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("key_to_screen: no X display")
    keys = {k: x11.XKeysymToKeycode(display, x11.XStringToKeysym(k)) for k in (b"w", b"s")}

    def key(name, down):
        xtst.XTestFakeKeyEvent(display, keys[name], 1 if down else 0, 0)
        stamp = time.monotonic()
        x11.XFlush(display)
        return stamp

    def paddle():
        """The paddle's top and bottom (excluded) rows in the column: the longest run
        of pixels unlike the column's commonest one (the field)."""
        column = [screen.pixel(x, y) for y in range(top_y, bottom_y)]
        field = Counter(column).most_common(1)[0][0]
        best, run_start = (0, 0), None
        for i, p in enumerate(column + [field]):
            if p != field and run_start is None:
                run_start = i
            elif p == field and run_start is not None:
                if i - run_start > best[1] - best[0]:
                    best = (run_start, i)
                run_start = None
        return top_y + best[0], top_y + best[1]

    for _ in range(presses):
        top, bottom = paddle()
        if bottom - top < 10:
            sys.exit("key_to_screen: no paddle in the column")
        up = (top + bottom) / 2 > (top_y + bottom_y) / 2
        watch = top - 1 if up else bottom
        name = b"w" if up else b"s"
        time.sleep(0.05 + random.random() / 60)  # somewhere in the refresh
        before = screen.pixel(x, watch)
        sent = key(name, True)
        seen = None
        while time.monotonic() - sent < 0.25:
            if screen.pixel(x, watch) != before:
                seen = time.monotonic()
                break
            time.sleep(0.0002)
        key(name, False)
        x11.XSync(display, 0)
        if seen is None:
            sys.exit("key_to_screen: the paddle did not move within 250 ms")
        print(f"{(seen - sent) * 1000:.2f}", flush=True)
        time.sleep(0.05)


if __name__ == "__main__":
    main()

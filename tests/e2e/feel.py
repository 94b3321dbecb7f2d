#!/usr/bin/env python3
"""How long a key takes to move a paddle on a screen, press after press.

  feel.py SCREEN X DISPLAY UP DOWN PRESSES [TIMEOUT_MS]
      -> for each of PRESSES presses, one line "MS GAP": MS the milliseconds from the moment the
         key went down on DISPLAY to the first look at SCREEN (an X server's own screen file, 16 or
         32 bits a pixel, read at any moment without holding the server up) that shows the paddle
         in column X (a 1:1 picture) somewhere else, "none" when it did not move within TIMEOUT_MS
         (2000 unless told); GAP the longest time in ms between two looks meanwhile (this script's
         own sampling cost). The key is let go at once after, and the next press waits until the
         paddle has stood still on SCREEN for REST_MS, and then a random part of a frame (at rest
         is seen just after a frame: without it every press would come at the same point of the
         frames, the same time before both games next read the keys). The key is DOWN while the
         paddle is in the upper half, UP in the lower, so that it never stands at an edge.
"""
import ctypes
import mmap
import random
import struct
import sys
import time

FIELD = {16: 0x00C8, 32: 0x001841}
REST_MS = 70  # four frames: the other side's inputs come every frame, a lost datagram costs one


def main():
    path, x, display = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    keys, presses = (sys.argv[4], sys.argv[5]), int(sys.argv[6])
    timeout = float(sys.argv[7]) / 1000 if len(sys.argv) > 7 else 2.0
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

    # 1. The keys go through one connection of our own (XTEST, as xdotool does): the moment the
    # server has taken the key (XSync returned) is the moment it went down, with no program start
    # between the key and the clock (timed after xdotool returned, a key showed 0.1 ms later).
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        sys.exit(f"feel.py: cannot open display {display}")
    up, down = (x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(k.encode())) for k in keys)

    def key(code, pressed):
        xtst.XTestFakeKeyEvent(dpy, code, 1 if pressed else 0, 0)
        x11.XSync(dpy, 0)
        return time.monotonic()

    # 2. At rest: the paddle's top the same for REST_MS, looked at every half millisecond.
    def at_rest():
        seen, since = top(), time.monotonic()
        begin = since
        while time.monotonic() - since < REST_MS / 1000:
            if time.monotonic() - begin > timeout:
                sys.exit(f"feel.py: the paddle in column {x} did not stand still for {REST_MS} ms"
                         f" within {timeout * 1000:.0f} ms")
            now = top()
            if now != seen:
                seen, since = now, time.monotonic()
            time.sleep(0.0005)
        return seen

    for _ in range(presses):
        before = at_rest()
        time.sleep(random.uniform(0, 1 / 60))
        code = down if before is not None and before < height // 2 else up
        pressed = key(code, True)
        moved, last, gap = None, pressed, 0.0
        while last - pressed < timeout:
            changed = top() != before
            now = time.monotonic()
            gap, last = max(gap, now - last), now
            if changed:
                moved = now
                break
            time.sleep(0.0005)
        key(code, False)
        ms = "none" if moved is None else f"{(moved - pressed) * 1000:.1f}"
        print(f"{ms} {gap * 1000:.1f}", flush=True)
    x11.XCloseDisplay(dpy)


main()

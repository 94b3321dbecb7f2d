#!/usr/bin/env python3
"""Times a program from its start to the first frame of the main menu on the screen.

  first_frame.py PROGRAM [ENV=VALUE...]

Starts PROGRAM (with the environment given on top of this one) and watches a few
points of the X screen ($DISPLAY), read straight from the X server with XGetImage
about every half millisecond, until all of them show the menus' plain colour; then
ends the program. Prints "MS" (milliseconds from the start to the first look that
saw the menu) or fails. Needs libX11 (through ctypes), nothing else.
"""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

FIELD = {16: 0x00C8, 24: 0x001841, 32: 0x001841}  # the raw 5-6-5 value 200, and what a 24-bit screen shows of it


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def main():
    program, env = sys.argv[1], dict(os.environ)
    for assignment in sys.argv[2:]:
        key, value = assignment.split("=", 1)
        env[key] = value
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_ulong, ctypes.c_int]
    x.XDestroyImage = x.XDestroyImage if hasattr(x, "XDestroyImage") else None
    x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = x.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    root = x.XDefaultRootWindow(display)
    w, h, depth = x.XDisplayWidth(display, 0), x.XDisplayHeight(display, 0), x.XDefaultDepth(display, 0)
    field = FIELD[depth]
    # Points of the menu's plain field at any picture size: left and right of the
    # captions, below the portrait's start, above the credits.
    points = [(w // 2 - w * 45 // 100 * 9 // 10, h * 3 // 4), (w // 2 + w * 45 // 100 * 9 // 10, h * 3 // 4)]
    # Within the picture: the picture is scaled with its aspect kept and centred.
    scale = min(w / 800, h / 600)
    points = [(int(w / 2 + dx * scale), int(h / 2 + dy * scale)) for dx, dy in ((-380, 200), (380, 200), (-380, 280))]

    def shows_menu():
        for px, py in points:
            image = x.XGetImage(display, root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
            if not image:
                return False
            bytes_per = image.contents.bits_per_pixel // 8
            raw = ctypes.string_at(image.contents.data, bytes_per)
            value = int.from_bytes(raw, "little" if image.contents.byte_order == 0 else "big")
            x.XFree(image.contents.data)
            x.XFree(image)
            if bytes_per == 4:
                value &= 0xFFFFFF
            if value != field:
                return False
        return True

    if shows_menu():
        sys.exit("the screen shows the menu's colour already")
    began = time.monotonic()
    game = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not shows_menu():
        if game.poll() is not None or time.monotonic() - began > 30:
            sys.exit("the program showed no menu")
        time.sleep(0.0005)
    shown = time.monotonic()
    game.terminate()
    game.wait()
    print(f"{(shown - began) * 1000:.1f}")


if __name__ == "__main__":
    main()

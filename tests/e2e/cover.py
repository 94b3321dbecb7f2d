#!/usr/bin/env python3
"""Another program's window: a plain window of one pixel value, W x H, mapped
at X Y over whatever lies there and named "another program". With STEPS, it is
moved STEPS times by DX DY (the window system asks the windows beneath to paint
what each step uncovers), then taken away; without, it stays until the program
is ended, after printing its window's number.

  cover.py X Y W H PIXEL [STEPS DX DY]

The window is override-redirect: no window manager frames, places or focuses
it, so the game keeps or lacks the focus just as the test left it. Xlib through
ctypes: no toolkit needed.
"""
import ctypes
import ctypes.util
import sys
import time


class XSetWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
        ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong),
    ]


CW_BACK_PIXEL, CW_OVERRIDE_REDIRECT = 1 << 1, 1 << 9
COPY_FROM_PARENT = 0
INPUT_OUTPUT = 1


def main():
    x, y, w, h = (int(a) for a in sys.argv[1:5])
    pixel = int(sys.argv[5], 0)
    moves = [int(a) for a in sys.argv[6:9]]
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCreateWindow.restype = ctypes.c_ulong
    xlib.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p,
                                   ctypes.c_ulong, ctypes.POINTER(XSetWindowAttributes)]
    for name, args in (("XMapRaised", [ctypes.c_ulong]), ("XDestroyWindow", [ctypes.c_ulong]),
                       ("XMoveWindow", [ctypes.c_ulong, ctypes.c_int, ctypes.c_int]),
                       ("XStoreName", [ctypes.c_ulong, ctypes.c_char_p])):
        getattr(xlib, name).argtypes = [ctypes.c_void_p] + args
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("cover.py: no X display")
    attributes = XSetWindowAttributes(background_pixel=pixel, override_redirect=1)
    window = xlib.XCreateWindow(display, xlib.XDefaultRootWindow(display), x, y, w, h, 0, COPY_FROM_PARENT,
                                INPUT_OUTPUT, None, CW_BACK_PIXEL | CW_OVERRIDE_REDIRECT, ctypes.byref(attributes))
    xlib.XStoreName(display, window, b"another program")
    xlib.XMapRaised(display, window)
    xlib.XSync(display, 0)
    if not moves:
        print(window, flush=True)
        while True:
            time.sleep(60)
    steps, dx, dy = moves
    time.sleep(0.3)
    for step in range(1, steps + 1):
        xlib.XMoveWindow(display, window, x + step * dx, y + step * dy)
        xlib.XSync(display, 0)
        time.sleep(0.05)
    xlib.XDestroyWindow(display, window)
    xlib.XSync(display, 0)
    xlib.XCloseDisplay(display)


main()

#!/usr/bin/env python3
"""Times the game from its start to the first frame of its main menu on the screen.

  first_frame.py [--phases] PROGRAM [ENV=VALUE...] [ARGUMENT...]

Starts PROGRAM (with the environment given on top of this one, and the
arguments that are no assignments) and looks at a
few points of the X screen ($DISPLAY), read straight from the X server with
XGetImage about every half millisecond, until all of them show the menus'
plain colour; then ends the program. Prints the milliseconds from the start to
the first look that saw the menu.

With --phases the program runs under strace (only a few system calls traced,
through seccomp, so it is slowed little) and the milliseconds at which it
reached each step of its start follow, one "STEP MS" a line: its X connection
made, the wallpaper opened, wallpaper.bmp written, wallpaper.bmp opened to be
read back, the window's framebuffer made, the menu shown.
Needs libX11 (through ctypes); strace for --phases.
"""
import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import tempfile
import time

FIELD = {16: 0x00C8, 24: 0x001841, 32: 0x001841}  # the raw 5-6-5 value 200, and what a 24-bit screen shows of it


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = x.XDefaultDepth.argtypes = [ctypes.c_void_p,
                                                                                          ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        self.root = x.XDefaultRootWindow(self.display)
        w, h = x.XDisplayWidth(self.display, 0), x.XDisplayHeight(self.display, 0)
        self.field = FIELD[x.XDefaultDepth(self.display, 0)]
        # Points of the menu's plain field, in an 800x600 picture scaled to the
        # screen with its aspect kept and centred: beside the captions, below
        # the portrait's start, above the credits.
        scale = min(w / 800, h / 600)
        self.points = [(int(w / 2 + dx * scale), int(h / 2 + dy * scale)) for dx, dy in ((-380, 200), (380, 200),
                                                                                          (-380, 280))]

    def pixel(self, px, py):
        image = self.x.XGetImage(self.display, self.root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        size = image.contents.bits_per_pixel // 8
        value = int.from_bytes(ctypes.string_at(image.contents.data, size),
                               "little" if image.contents.byte_order == 0 else "big")
        self.x.XFree(image.contents.data)
        self.x.XFree(image)
        return value & 0xFFFFFF if size == 4 else value

    def shows_menu(self):
        return all(self.pixel(px, py) == self.field for px, py in self.points)


def phases(trace, shown_at):
    """The steps of the start, from strace's timestamps (-ttt) of the program's calls."""
    steps = [("X connection", r'connect\(.*X11-unix'), ("wallpaper.jpg opened", r'openat\(.*wallpaper\.jpg'),
             ("wallpaper.bmp written", r'rename(at2?)?\(.*"(.*/)?wallpaper\.bmp"'),
             ("wallpaper.bmp opened to read", r'openat\(.*"(.*/)?wallpaper\.bmp", O_RDONLY'),
             ("window framebuffer made", r'shmget\(')]
    start, found = None, {}
    for line in open(trace):
        m = re.match(r'\s*(\d+)\s+(\d+\.\d+) (.*)', line)
        if not m:
            continue
        t, call = float(m.group(2)), m.group(3)
        if start is None and call.startswith("execve("):
            start = t
        if start is None:
            continue
        for name, pattern in steps:
            if name not in found and re.search(pattern, call) and "ENOENT" not in call:
                found[name] = (t - start) * 1000
    for name, _ in steps:
        print(f"{name} {found[name]:.1f}" if name in found else f"{name} -")
    print(f"menu shown {(shown_at - start) * 1000:.1f}")


def main():
    args = sys.argv[1:]
    traced = args and args[0] == "--phases"
    if traced:
        args = args[1:]
    program, env, arguments = args[0], dict(os.environ), []
    for given in args[1:]:
        if "=" in given and not given.startswith("-"):
            key, value = given.split("=", 1)
            env[key] = value
        else:
            arguments.append(given)
    screen = Screen()
    if screen.shows_menu():
        sys.exit("the screen shows the menu's colour already")
    command = [program] + arguments
    trace = None
    if traced:
        trace = tempfile.NamedTemporaryFile(prefix="first-frame-", suffix=".strace", delete=False).name
        command = ["strace", "-f", "--seccomp-bpf", "-ttt", "-e", "trace=execve,connect,openat,rename,renameat,renameat2,shmget", "-o",
                   trace] + command
    began = time.monotonic()
    game = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not screen.shows_menu():
        if game.poll() is not None or time.monotonic() - began > 30:
            sys.exit("the program showed no menu")
        time.sleep(0.0005)
    shown = (time.monotonic() - began) * 1000
    shown_at = time.time()
    if traced:  # the program itself, not strace, which would let it run on
        for child in open(f"/proc/{game.pid}/task/{game.pid}/children").read().split():
            os.kill(int(child), 15)
    game.terminate()
    game.wait()
    print(f"{shown:.1f}")
    if traced:
        phases(trace, shown_at)
        os.unlink(trace)


if __name__ == "__main__":
    main()

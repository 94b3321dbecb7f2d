#!/usr/bin/env python3
"""The desktop's icons in assets/: icon_N.png for N = 32, 64, 128 and 256.

Each is a whole, valid PNG of N x N pixels (signature, chunk checksums, image data of the
right length). The 32-pixel one is the window's own icon, icon.bmp, pixel for pixel; the
larger ones show the same picture: each of their 32 x 32 cells, averaged, has the colour of
that cell of the window's icon, give or take the mark's smoothed edges (no cell nearer the
opposite end of any colour channel, and a small difference on the whole).

    check_icons.py ASSETS_DIR
"""
import struct
import sys
import zlib
from pathlib import Path


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def read_png(path):
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path.name}: not a PNG file")
    pos, chunks = 8, []
    while pos < len(data):
        if pos + 12 > len(data):
            fail(f"{path.name}: cut short")
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            fail(f"{path.name}: the {kind.decode('latin-1')} chunk's checksum is wrong")
        chunks.append((kind, body))
        pos += 12 + length
    if not chunks or chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        fail(f"{path.name}: not IHDR first and IEND last")
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        fail(f"{path.name}: not 8-bit RGB or RGBA without interlace")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = w * channels
    if len(raw) != h * (stride + 1):
        fail(f"{path.name}: {len(raw)} bytes of image data, wanted {h * (stride + 1)}")
    pixels, previous = [], bytearray(stride)
    for y in range(h):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            elif kind != 0:
                fail(f"{path.name}: unknown row filter {kind}")
        pixels.append([tuple(row[x * channels:x * channels + 3]) for x in range(w)])
        previous = row
    return w, h, pixels


def read_icon_bmp(path):
    data = path.read_bytes()
    offset, = struct.unpack("<I", data[10:14])
    w, h, _, bits = struct.unpack("<iiHH", data[18:30])
    if (w, h, bits) != (32, 32, 4):
        fail(f"icon.bmp is {w}x{h} at {bits} bits, not 32x32 at 4")
    palette = [tuple(data[54 + 4 * i:54 + 4 * i + 3][::-1]) for i in range(16)]
    rows = []
    for y in range(h):
        row = data[offset + (h - 1 - y) * 16:offset + (h - y) * 16]
        rows.append([palette[(row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15] for x in range(w)])
    return rows


def main():
    assets = Path(sys.argv[1])
    cells = read_icon_bmp(assets / "icon.bmp")
    for n in (32, 64, 128, 256):
        path = assets / f"icon_{n}.png"
        if not path.exists():
            fail(f"no {path.name}")
        w, h, pixels = read_png(path)
        if (w, h) != (n, n):
            fail(f"{path.name} is {w}x{h}")
        scale = n // 32
        worst, total = (0, None), 0.0
        for y in range(32):
            for x in range(32):
                block = [pixels[y * scale + j][x * scale + i] for j in range(scale) for i in range(scale)]
                mean = [sum(p[c] for p in block) / len(block) for c in range(3)]
                d = max(abs(mean[c] - cells[y][x][c]) for c in range(3))
                total += d
                worst = max(worst, (d, (x, y)), key=lambda t: t[0])
        if n == 32 and worst[0] != 0:
            fail(f"{path.name} is not icon.bmp: the pixel {worst[1]} differs")
        if worst[0] > 128:
            fail(f"{path.name}: the cell {worst[1]} shows another colour than in icon.bmp")
        if total / 1024 > 12:
            fail(f"{path.name}: its cells differ from icon.bmp by {total / 1024:.1f} on average")
        print(f"ok: {path.name}, cells off icon.bmp by {total / 1024:.1f} on average, {worst[0]:.0f} at most")
    print("PASS")


main()

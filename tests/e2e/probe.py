#!/usr/bin/env python3
"""Looks at what the game showed and played: X window dumps (xwd) of a 16-bit
screen, whose pixels are the game's raw 5-6-5 values, or of a 24-bit one, whose
pixels are 0xRRGGBB, and the 16-bit stereo mix that SDL's disk audio driver writes.

Boxes are X0 Y0 X1 Y1 with X1 and Y1 excluded; a missing box means the whole screen.
Values are numbers in any base Python reads (0x00C8), or "field": the match
field's and the menus' plain colour at the screenshot's depth (0x00C8 at 16 bits,
0x001841 at 24).

  probe.py find FILE [X0 Y0 X1 Y1] [not VALUE | is VALUE...]
      -> "X0 Y0 X1 Y1 N": the bounding box of the pixels that differ from VALUE
         (default: not the field colour 0x00C8), or that hold one of the VALUEs,
         and how many there are; "none" when there are none
  probe.py diff FILE_A FILE_B [X0 Y0 X1 Y1]
      -> "N X0 Y0 X1 Y1": how many pixels differ and their bounding box; "0" when none
  probe.py digest FILE [X0 Y0 X1 Y1]   -> a digest of the box's pixels
  probe.py count FILE VALUE [X0 Y0 X1 Y1] -> how many pixels hold VALUE
  probe.py colours FILE [X0 Y0 X1 Y1]  -> the most common values with their counts
  probe.py run FILE X Y                -> how many pixels from (X, Y) rightwards hold its value
  probe.py pace SCREEN PW PH SECONDS [FLIGHTS] -> "STEPS_PER_SECOND PAIRS": how fast a match goes, from
         looks at the screen for SECONDS (SCREEN: the X server's own screen file, read at
         any moment without holding the server up) in a match of a PW x PH picture scaled
         to the screen, each timed as it starts: the ball followed between the paddles,
         10 picture pixels a step
  probe.py appears SCREEN START SECONDS VALUE LEAST [X0 Y0 X1 Y1]
      -> the milliseconds from START (monotonic) to the first look at the screen file that
         sees more than LEAST pixels of VALUE in the box; "never" within SECONDS
  probe.py png FILE OUT [STEP]         -> writes the screenshot as a PNG, every STEP-th pixel (default 1)
  probe.py peaks MIX [OFFSET]          -> "LEFT RIGHT": the peak of each channel from OFFSET bytes on
"""
import array
import hashlib
import struct
import sys
import zlib
from collections import Counter

FIELD = {16: 0x00C8, 32: 0x001841}  # the raw 5-6-5 value 200, and what a 24-bit screen shows of it


class Shot:
    def __init__(self, path, data=None):
        if data is None:
            data = open(path, "rb").read()
        fields = struct.unpack(">25I", data[:100])
        header_size, depth, self.width, self.height = fields[0], fields[3], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
        if bits_per_pixel not in (16, 32):
            sys.exit(f"{path}: expected a 16- or 32-bit screen, got {bits_per_pixel} bits per pixel (depth {depth})")
        start = header_size + 12 * ncolors
        raw = data[start:start + bytes_per_line * self.height]
        if bits_per_pixel == 32:  # the colour alone: the pad byte cleared
            raw = bytearray(raw)
            raw[3 if byte_order == 0 else 0::4] = bytes(len(raw) // 4)
        pixels = array.array("H" if bits_per_pixel == 16 else "I")
        pixels.frombytes(raw)
        if (byte_order == 0) != (sys.byteorder == "little"):
            pixels.byteswap()
        self.bits = bits_per_pixel
        self.field = FIELD[bits_per_pixel]
        self.pixels = pixels
        self.stride = bytes_per_line * 8 // bits_per_pixel

    def row(self, y, x0, x1):
        base = y * self.stride
        return self.pixels[base + x0:base + x1]

    def box(self, args):
        if len(args) >= 4:
            x0, y0, x1, y1 = args[:4]
        else:
            x0, y0, x1, y1 = 0, 0, self.width, self.height
        return max(0, x0), max(0, y0), min(self.width, x1), min(self.height, y1)


def numbers(args):
    return [int(a, 0) for a in args]


def value(shot, text):
    return shot.field if text == "field" else int(text, 0)


def split_box(args):
    """The leading numbers as a box (when there are four), and the words after them."""
    nums = []
    while len(nums) < 4 and args and args[0] not in ("not", "is"):
        nums.append(int(args.pop(0), 0))
    return nums, args


def find(shot, args):
    box_args, rest = split_box(list(args))
    x0, y0, x1, y1 = shot.box(box_args)
    mode, values = "not", {shot.field}
    if rest:
        mode, values = rest[0], {value(shot, v) for v in rest[1:]}
    bx0, by0, bx1, by1, n = x1, y1, x0, y0, 0
    for y in range(y0, y1):
        row = shot.row(y, x0, x1)
        if mode == "not":
            plain = sum(row.count(v) for v in values) == len(row)
            hits = [] if plain else [i for i, p in enumerate(row) if p not in values]
        else:
            some = any(row.count(v) for v in values)
            hits = [i for i, p in enumerate(row) if p in values] if some else []
        if hits:
            n += len(hits)
            bx0, bx1 = min(bx0, x0 + hits[0]), max(bx1, x0 + hits[-1] + 1)
            by0, by1 = min(by0, y), y + 1
    return f"{bx0} {by0} {bx1} {by1} {n}" if n else "none"


def diff(a, b, args):
    if (a.width, a.height) != (b.width, b.height):
        sys.exit("the two screenshots differ in size")
    x0, y0, x1, y1 = a.box(numbers(args))
    bx0, by0, bx1, by1, n = x1, y1, x0, y0, 0
    for y in range(y0, y1):
        ra, rb = a.row(y, x0, x1), b.row(y, x0, x1)
        if ra == rb:
            continue
        hits = [i for i in range(len(ra)) if ra[i] != rb[i]]
        n += len(hits)
        bx0, bx1 = min(bx0, x0 + hits[0]), max(bx1, x0 + hits[-1] + 1)
        by0, by1 = min(by0, y), y + 1
    return f"{n} {bx0} {by0} {bx1} {by1}" if n else "0"


def digest(shot, args):
    x0, y0, x1, y1 = shot.box(numbers(args))
    h = hashlib.sha1()
    for y in range(y0, y1):
        h.update(shot.row(y, x0, x1).tobytes())
    return h.hexdigest()


def count(shot, args):
    wanted, box = value(shot, args[0]), numbers(args[1:])
    x0, y0, x1, y1 = shot.box(box)
    return str(sum(shot.row(y, x0, x1).count(wanted) for y in range(y0, y1)))


def colours(shot, args):
    x0, y0, x1, y1 = shot.box(numbers(args))
    c = Counter()
    for y in range(y0, y1):
        c.update(shot.row(y, x0, x1))
    digits = 4 if shot.bits == 16 else 6
    return "\n".join(f"0x{v:0{digits}X} {n}" for v, n in c.most_common(12))


def run(shot, args):
    x, y = numbers(args[:2])
    row = shot.row(y, x, shot.width)
    n = 0
    while n < len(row) and row[n] == row[0]:
        n += 1
    return str(n)


def png(shot, args):
    """The screenshot as an 8-bit RGB PNG, every STEP-th pixel of every STEP-th row."""
    out, step = args[0], int(args[1]) if len(args) > 1 else 1
    rows = []
    for y in range(0, shot.height, step):
        row = shot.row(y, 0, shot.width)[::step]
        if shot.bits == 16:
            rgb = bytearray()
            for p in row:
                rgb += bytes(((p >> 11) * 255 // 31, ((p >> 5) & 63) * 255 // 63, (p & 31) * 255 // 31))
        else:
            rgb = bytearray(len(row) * 3)
            rgb[0::3] = bytes((p >> 16) & 255 for p in row)
            rgb[1::3] = bytes((p >> 8) & 255 for p in row)
            rgb[2::3] = bytes(p & 255 for p in row)
        rows.append(b"\0" + bytes(rgb))
    w, h = (shot.width + step - 1) // step, len(rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
    return out


def ball_x(shot, pw, ph):
    """The ball's left edge in picture pixels, when the whole ball is seen in the field
    between the paddles' columns and below the scores; else None."""
    scale = min(shot.width / pw, shot.height / ph)
    ox, oy = int((shot.width - int(pw * scale)) / 2), int((shot.height - int(ph * scale)) / 2)
    box = find(shot, [str(v) for v in (int(34 * scale) + ox, int(45 * scale) + oy, int((pw - 34) * scale) + ox, int(ph * scale) + oy)])
    if box == "none":
        return None
    x0, y0, x1, y1, _ = map(int, box.split())
    size = 29 * scale
    if abs((x1 - x0) - size) > 2 or abs((y1 - y0) - size) > 2:
        return None  # not the ball alone
    return (x0 - ox) / scale


def pace(args):
    """Steps a second: between screenshots of one flight (the ball moving left, 10
    pixels a step) the steps made over the time that passed, summed over all flights.
    With FLIGHTS, each flight's first and last look's times go there, a line each, so
    that what the screen showed can be counted over the very same times."""
    import time
    screen, pw, ph, seconds = args[0], int(args[1]), int(args[2]), float(args[3])
    flights = []
    seen = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        began = time.monotonic()
        x = ball_x(Shot(screen), pw, ph)
        if x is not None:
            seen.append((began, x))
        time.sleep(0.01)
    steps = elapsed = 0.0
    pairs = 0
    for (t0, x0), (t1, x1) in zip(seen, seen[1:]):
        # The same flight: the ball went left by less than a field's width (a jump to
        # the right is a new serve, a turn a return).
        if 0 < x0 - x1 < 600 and t1 > t0:
            steps += (x0 - x1) / 10
            elapsed += t1 - t0
            pairs += 1
            if flights and flights[-1][1] == t0:
                flights[-1][1] = t1
            else:
                flights.append([t0, t1])
    if len(args) > 4:
        with open(args[4], "w") as out:
            out.writelines(f"{a:.6f} {b:.6f}\n" for a, b in flights)
    if not pairs:
        return "0 0"
    return f"{steps / elapsed:.1f} {pairs}"


def appears(args):
    """Milliseconds from START (monotonic seconds) to the first look at SCREEN that sees
    more than LEAST pixels of VALUE in the box, looking for SECONDS; "never" when none
    did. A look's time is when it began: a look at the screen file takes milliseconds."""
    import time
    screen, start, seconds, wanted, least = args[0], float(args[1]), float(args[2]), args[3], int(args[4])
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        began = time.monotonic()
        if int(count(Shot(screen), [wanted] + args[5:9])) > least:
            return str(round((began - start) * 1000))
        time.sleep(0.005)
    return "never"


def peaks(args):
    data = open(args[0], "rb").read()[int(args[1]) if len(args) > 1 else 0:]
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    left = max((abs(s) for s in samples[0::2]), default=0)
    right = max((abs(s) for s in samples[1::2]), default=0)
    return f"{left} {right}"


def main():
    what, args = sys.argv[1], sys.argv[2:]
    if what == "peaks":
        print(peaks(args))
    elif what == "pace":
        print(pace(args))
    elif what == "appears":
        print(appears(args))
    elif what == "diff":
        print(diff(Shot(args[0]), Shot(args[1]), args[2:]))
    elif what in ("find", "digest", "count", "colours", "run", "png"):
        print(globals()[what](Shot(args[0]), args[1:]))
    else:
        sys.exit("unknown request " + what)


if __name__ == "__main__":
    main()

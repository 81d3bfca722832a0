#!/usr/bin/env python3
"""Draws the client's toolbar pictures and icon as XPM files in src/resources/.

The pictures are committed; run this again only to change them:
    python3 scripts/make-pictures.py
"""
import math
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "resources")


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for d in range(width):
                self.dot(x, y + d, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def ring(self, cx, cy, r, c, thick=1.5):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if r - thick <= d <= r:
                    self.px[y][x] = c

    def polygon(self, pts, c):
        for y in range(self.h):
            for x in range(self.w):
                if inside(pts, x + 0.5, y + 0.5):
                    self.px[y][x] = c


def inside(pts, x, y):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


PALETTE = {
    "black": "#000000", "green": "#00C000", "dkgreen": "#006400", "ltgreen": "#60FF60",
    "red": "#D00000", "dkred": "#800000", "grey": "#A0A0A0", "dkgrey": "#505050",
    "ltgrey": "#E0E0E0", "white": "#FFFFFF", "yellow": "#FFD000", "steel": "#7090A0",
}


def write(name, cv):
    used = {c for row in cv.px for c in row}
    colours = sorted(c for c in used if c)
    keys = ".XoO+@#$%&*=-;:>,<1234567890"
    table = {None: " "}
    for i, c in enumerate(colours):
        table[c] = keys[i]
    header = ['"%d %d %d 1"' % (cv.w, cv.h, len(colours) + (None in used))]
    if None in used:
        header.append('"  c None"')
    header += ['"%s c %s"' % (table[c], PALETTE[c]) for c in colours]
    rows = ['"%s"' % "".join(table[c] for c in row) for row in cv.px]
    text = "/* XPM */\nstatic const char* const %s_xpm[] = {\n%s\n};\n" % (name, ",\n".join(header + rows))
    with open(os.path.join(OUT, name + ".xpm"), "w") as f:
        f.write(text)


def cube(cv, x, y, s, face="green", side="dkgreen", top="ltgreen"):
    """An isometric cube whose front face has its top-left corner at (x, y)."""
    d = s // 2
    cv.polygon([(x, y), (x + d, y - d), (x + s + d, y - d), (x + s, y)], top)
    cv.polygon([(x + s, y), (x + s + d, y - d), (x + s + d, y + s - d), (x + s, y + s)], side)
    cv.rect(x, y, x + s - 1, y + s - 1, face)
    cv.line(x + s // 3, y, x + s // 3, y + s - 1, "dkgreen")
    cv.line(x + 2 * s // 3, y, x + 2 * s // 3, y + s - 1, "dkgreen")
    cv.line(x, y + s // 2, x + s - 1, y + s // 2, "dkgreen")


def ship(cv, y0=0):
    hull = [(1, 10 + y0), (6, 5 + y0), (20, 5 + y0), (24, 9 + y0), (24, 13 + y0), (20, 16 + y0), (6, 16 + y0)]
    cv.polygon(hull, "grey")
    cv.line(6, 5 + y0, 20, 5 + y0, "ltgrey")
    cv.line(6, 16 + y0, 20, 16 + y0, "dkgrey")
    for x in (8, 12, 16):
        cv.rect(x, 9 + y0, x + 1, 10 + y0, "yellow")
    cv.rect(0, 8 + y0, 1, 12 + y0, "red")


def exit_picture():
    cv = Canvas(30, 24)
    cv.rect(2, 2, 17, 21, "dkgreen")
    cv.rect(4, 4, 15, 19, "green")
    for y in range(6, 19, 3):
        cv.line(5, y, 14, y, "dkgreen")
    cv.disc(9.5, 11.5, 2.5, "ltgreen")
    cv.rect(13, 10, 23, 13, "red")
    cv.polygon([(22, 5), (29, 11.5), (22, 18)], "red")
    return cv


def station_picture():
    cv = Canvas(30, 24)
    cv.line(2, 12, 27, 12, "dkgrey", 2)
    cv.line(15, 1, 15, 22, "dkgrey")
    cv.line(14, 1, 14, 22, "dkgrey")
    for x in (4, 8, 20, 24):
        cv.rect(x - 1, 3, x + 1, 21, "steel")
        cv.frame(x - 1, 3, x + 1, 21, "dkgrey")
    cv.disc(14.5, 12, 4.5, "grey")
    cv.ring(14.5, 12, 4.5, "dkgrey")
    cv.disc(14.5, 12, 1.5, "yellow")
    cv.line(2, 3, 27, 3, "ltgrey")
    cv.line(2, 21, 27, 21, "ltgrey")
    return cv


def plug(cv):
    cv.line(1, 20, 6, 16, "red", 2)
    cv.line(6, 16, 10, 13, "red", 2)
    cv.rect(9, 8, 19, 17, "grey")
    cv.frame(9, 8, 19, 17, "dkgrey")
    cv.rect(19, 10, 21, 15, "dkgrey")
    cv.rect(22, 9, 28, 10, "ltgrey")
    cv.rect(22, 14, 28, 15, "ltgrey")


def connect_picture():
    cv = Canvas(30, 24)
    plug(cv)
    return cv


def disconnect_picture():
    cv = Canvas(30, 24)
    plug(cv)
    cv.ring(15, 12, 11.5, "red", 2.2)
    cv.line(7, 4, 23, 20, "red", 2)
    return cv


def assimilate_picture():
    cv = Canvas(30, 21)
    ship(cv, 1)
    cube(cv, 20, 9, 7)
    return cv


def clean_picture():
    cv = Canvas(30, 21)
    ship(cv, 1)
    for (x, y) in ((21, 10), (26, 6), (24, 15), (28, 12), (20, 16)):
        cv.rect(x, y, x + 2, y + 2, "green")
        cv.dot(x + 2, y, "dkgreen")
    return cv


def update_picture():
    cv = Canvas(30, 24)
    cube(cv, 7, 9, 13)
    return cv


def drone_picture():
    cv = Canvas(30, 24)
    cv.disc(15, 11, 9, "grey")
    cv.rect(8, 14, 22, 22, "grey")
    cv.rect(11, 19, 19, 23, "dkgrey")
    cv.rect(16, 6, 23, 12, "dkgrey")
    cv.disc(19.5, 9, 2, "red")
    cv.disc(11, 9.5, 1.5, "black")
    cv.line(10, 17, 20, 17, "dkgrey")
    cv.line(22, 7, 28, 3, "green")
    cv.line(22, 12, 28, 16, "green")
    return cv


FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "b": ["10000", "10000", "11110", "10001", "10001", "10001", "11110"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "u": ["00000", "00000", "10001", "10001", "10001", "10011", "01101"],
    "t": ["01000", "01000", "11100", "01000", "01000", "01001", "00110"],
}


def about_picture():
    cv = Canvas(30, 24)
    cv.rect(0, 0, 29, 23, "black")
    x = 1
    for ch in "About":
        glyph = FONT[ch]
        w = 5 if ch != "t" else 4
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row[:w]):
                if bit == "1":
                    cv.dot(x + gx, 8 + gy, "green")
        x += w + 1
    cv.line(1, 18, 28, 18, "dkgreen")
    return cv


def logo_picture():
    cv = Canvas(32, 32)
    cv.disc(15.5, 15.5, 15.5, "black")
    cube(cv, 8, 13, 12)
    cv.ring(15.5, 15.5, 15.5, "green", 1.5)
    return cv


def write_ico(name, cv):
    """The same picture as a Windows icon (32-bit BMP inside an ICO) for the resource file."""
    import struct
    w, h = cv.w, cv.h
    pixels = bytearray()
    for row in reversed(cv.px):
        for c in row:
            if c is None:
                pixels += bytes((0, 0, 0, 0))
            else:
                rgb = PALETTE[c]
                pixels += bytes((int(rgb[5:7], 16), int(rgb[3:5], 16), int(rgb[1:3], 16), 255))
    mask_row = ((w + 31) // 32) * 4
    mask = bytes(mask_row * h)
    dib = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = dib + bytes(pixels) + mask
    header = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22)
    with open(os.path.join(OUT, name + ".ico"), "wb") as f:
        f.write(header + image)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("tool_exit", exit_picture())
    write("tool_start", station_picture())
    write("tool_connect", connect_picture())
    write("tool_disconnect", disconnect_picture())
    write("tool_assimilate", assimilate_picture())
    write("tool_clean", clean_picture())
    write("tool_update", update_picture())
    write("tool_drone", drone_picture())
    write("tool_about", about_picture())
    write("zorvani_logo", logo_picture())
    write_ico("zorvani_logo", logo_picture())

#!/usr/bin/env python3
"""Draws the client's toolbar pictures, status pictures, About banner and icon as XPM files in
src/resources/, and the icon for the desktop's menu (PNG at the usual sizes and SVG) in
data/icons/hicolor/.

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


# --- status bar pictures -----------------------------------------------------
# Drawn with smooth edges: every pixel is sampled SUB x SUB times and averaged.
# A picture with a transparent background keeps hard edges against it (a pixel
# is background or not, by its coverage), so no blend with the key colour
# survives as a fringe once the key colour is masked out.

SUB = 4


def hexrgb(h):
    return (int(h[1:3], 16), int(h[3:5], 16), int(h[5:7], 16))


def shade(rgb, f):
    return tuple(max(0, min(255, int(round(c * f)))) for c in rgb)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


class Painter:
    """Paints shapes over a background in picture coordinates (floats)."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * (w * SUB) for _ in range(h * SUB)]

    def _fill(self, x0, y0, x1, y1, test, colour):
        sx0, sy0 = max(0, int(x0 * SUB)), max(0, int(y0 * SUB))
        sx1, sy1 = min(self.w * SUB, int(x1 * SUB) + 2), min(self.h * SUB, int(y1 * SUB) + 2)
        for sy in range(sy0, sy1):
            y = (sy + 0.5) / SUB
            row = self.px[sy]
            for sx in range(sx0, sx1):
                x = (sx + 0.5) / SUB
                if test(x, y):
                    row[sx] = colour(x, y) if callable(colour) else colour

    def ellipse(self, cx, cy, rx, ry, colour, angle=0.0):
        ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        r = max(rx, ry)

        def test(x, y):
            dx, dy = x - cx, y - cy
            u, v = dx * ca + dy * sa, -dx * sa + dy * ca
            return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0

        self._fill(cx - r, cy - r, cx + r, cy + r, test, colour)

    def polygon(self, pts, colour):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self._fill(min(xs), min(ys), max(xs), max(ys), lambda x, y: inside(pts, x, y), colour)

    def stroke(self, pts, width, colour):
        """A thick line through the points, with round joints and ends."""
        r = width / 2.0
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            def test(x, y, x0=x0, y0=y0, x1=x1, y1=y1):
                dx, dy = x1 - x0, y1 - y0
                n = dx * dx + dy * dy
                t = 0.0 if n == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / n))
                return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= r * r

            self._fill(min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r, test, colour)

    def pixels(self, background, keep_edges):
        out = []
        n = SUB * SUB
        for y in range(self.h):
            row = []
            for x in range(self.w):
                samples = [self.px[y * SUB + j][x * SUB + i] for j in range(SUB) for i in range(SUB)]
                painted = [c for c in samples if c is not None]
                if keep_edges:
                    if len(painted) * 2 < n:
                        row.append(background)
                    else:
                        row.append(tuple(sum(c[k] for c in painted) // len(painted) for k in range(3)))
                else:
                    full = painted + [background] * (n - len(painted))
                    row.append(tuple(sum(c[k] for c in full) // n for k in range(3)))
            out.append(row)
        return out


def bezier(p0, p1, p2, p3, steps=24):
    pts = []
    for i in range(steps + 1):
        t = i / steps
        a, b, c, d = (1 - t) ** 3, 3 * (1 - t) ** 2 * t, 3 * (1 - t) * t * t, t ** 3
        pts.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return pts


def lit(base, cx, cy, rx, ry, light=(-0.5, -0.7), low=0.55, high=1.25):
    """A colour function: a round surface lit from the upper left."""
    base = hexrgb(base)

    def colour(x, y):
        u, v = (x - cx) / rx, (y - cy) / ry
        d = max(0.0, min(1.0, 0.5 - 0.5 * (u * light[0] + v * light[1]) / math.hypot(*light)))
        rim = min(1.0, u * u + v * v)
        return shade(base, (high - (high - low) * d) * (1.0 - 0.25 * rim))

    return colour


def write_rgb(name, w, h, pixels):
    """An XPM with as many colours as the picture has (two characters a pixel)."""
    colours = sorted({c for row in pixels for c in row})
    chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.#+@"
    if len(colours) > len(chars) ** 2:
        raise SystemExit("%s: too many colours" % name)
    key = {c: chars[i // len(chars)] + chars[i % len(chars)] for i, c in enumerate(colours)}
    lines = ['"%d %d %d 2"' % (w, h, len(colours))]
    lines += ['"%s c #%02X%02X%02X"' % (key[c], c[0], c[1], c[2]) for c in colours]
    lines += ['"%s"' % "".join(key[c] for c in row) for row in pixels]
    text = "/* XPM */\nstatic const char* const %s_xpm[] = {\n%s\n};\n" % (name, ",\n".join(lines))
    with open(os.path.join(OUT, name + ".xpm"), "w") as f:
        f.write(text)


def stars(p, points):
    for (x, y, b) in points:
        p.ellipse(x, y, 0.45, 0.45, (b, b, min(255, b + 30)))


def ship_status_picture():
    """36x44: a dark space ship, nose up, with blue lights, on black."""
    p = Painter(36, 44)
    stars(p, [(4, 5, 200), (31, 3, 160), (29, 13, 220), (6, 19, 150), (2, 28, 180), (33, 24, 140), (9, 42, 120)])
    blue, glow, pale = hexrgb("#2F8CFF"), hexrgb("#1E5CC8"), hexrgb("#BFE2FF")
    # Engine glow below the two nozzles.
    for x in (14.5, 21.5):
        p.ellipse(x, 41.2, 2.6, 2.6, glow)
        p.ellipse(x, 40.6, 1.6, 1.8, blue)
        p.ellipse(x, 40.2, 0.8, 1.0, pale)
    # Wings, swept back, darker than the hull, with a lit leading edge.
    wing = lit("#3A404C", 18, 30, 16, 8)
    p.polygon([(18, 15), (34, 33), (34, 37), (27, 36), (18, 32), (9, 36), (2, 37), (2, 33)], wing)
    p.stroke([(18, 15.5), (2.5, 33)], 0.9, hexrgb("#6A7282"))
    p.stroke([(18, 15.5), (33.5, 33)], 0.9, hexrgb("#4E5564"))
    # Hull: a long wedge, lit from the left.
    hull = lit("#4C5361", 18, 20, 6, 18)
    p.polygon([(18, 1.5), (21.5, 9), (23, 22), (23, 33), (21, 38.5), (15, 38.5), (13, 33), (13, 22), (14.5, 9)], hull)
    p.stroke([(18, 2), (14.7, 9), (13.3, 22), (13.3, 32)], 0.8, hexrgb("#7A8292"))
    p.stroke([(15, 22), (21, 22)], 0.6, hexrgb("#2A2E36"))
    p.stroke([(15, 30), (21, 30)], 0.6, hexrgb("#2A2E36"))
    # Nozzles.
    p.polygon([(12.8, 36.5), (16.2, 36.5), (16.6, 39.5), (12.4, 39.5)], hexrgb("#24272E"))
    p.polygon([(19.8, 36.5), (23.2, 36.5), (23.6, 39.5), (19.4, 39.5)], hexrgb("#24272E"))
    # Cockpit canopy.
    p.ellipse(18, 11.5, 1.9, 3.6, lit("#3C9BFF", 18, 11.5, 1.9, 3.6, low=0.7, high=1.4))
    p.ellipse(17.3, 10.3, 0.6, 1.1, pale)
    # Blue lights: wing tips, wing edges and along the hull.
    for (x, y, r) in ((3.2, 35.0, 1.1), (32.8, 35.0, 1.1), (9.0, 33.3, 0.8), (27.0, 33.3, 0.8),
                      (18, 19.0, 0.9), (18, 26.0, 0.9), (15.2, 34.2, 0.7), (20.8, 34.2, 0.7)):
        p.ellipse(x, y, r + 0.9, r + 0.9, glow)
        p.ellipse(x, y, r, r, blue)
        p.ellipse(x - 0.2, y - 0.2, r * 0.45, r * 0.45, pale)
    return p.pixels((0, 0, 0), keep_edges=False)


def creature_ears(p, cx, cy, fur, inner):
    for side in (-1, 1):
        ex, ey = cx + side * 20.5, cy - 8.5
        p.ellipse(ex, ey, 12.5, 5.2, fur, angle=side * -28)
        p.ellipse(ex + side * 0.8, ey - 0.3, 9.0, 2.8, inner, angle=side * -28)


def creature_status_picture():
    """71x44: the head of an ordinary creature, on black."""
    p = Painter(71, 44)
    cx, cy = 35.5, 25.0
    creature_ears(p, cx, cy, lit("#B87432", cx, cy - 8, 30, 8), hexrgb("#E8A48C"))
    p.ellipse(cx, cy, 17.5, 16.5, lit("#C9843A", cx, cy, 17.5, 16.5))
    # Tuft of hair on top.
    for dx, tip in ((-3.5, (-6, 4.5)), (0, (1, 3.0)), (3.5, (7, 5.0))):
        p.polygon([(cx + dx - 3, 11.5), (cx + tip[0], tip[1]), (cx + dx + 3, 11.0)], hexrgb("#A8682C"))
    # Cheeks and muzzle.
    p.ellipse(cx, cy + 7.2, 10.5, 7.0, lit("#F2D2A2", cx, cy + 7, 10.5, 7, low=0.8, high=1.08))
    # Eyes: big, with a brown iris and a highlight.
    for side in (-1, 1):
        ex, ey = cx + side * 7.3, cy - 3.2
        p.ellipse(ex, ey, 4.6, 5.4, hexrgb("#FFFFFF"))
        p.ellipse(ex + side * 0.4, ey + 0.6, 3.0, 3.7, hexrgb("#6A3E14"))
        p.ellipse(ex + side * 0.4, ey + 0.9, 1.7, 2.2, hexrgb("#140A04"))
        p.ellipse(ex - 0.9, ey - 1.2, 0.9, 0.9, hexrgb("#FFFFFF"))
        p.stroke([(ex - 4.2, ey - 5.8), (ex + 4.2, ey - 6.4 if side < 0 else ey - 5.8)], 0.9, hexrgb("#7A4418"))
    # Nose and a small smile.
    p.ellipse(cx, cy + 3.8, 2.6, 1.8, hexrgb("#C85A64"))
    p.ellipse(cx - 0.7, cy + 3.3, 0.8, 0.5, hexrgb("#F0A0A8"))
    p.stroke(bezier((cx - 4.2, cy + 8.3), (cx - 2, cy + 10.6), (cx + 2, cy + 10.6), (cx + 4.2, cy + 8.3)), 0.9,
             hexrgb("#7A3A20"))
    p.stroke([(cx, cy + 5.4), (cx, cy + 9.6)], 0.8, hexrgb("#7A3A20"))
    return p.pixels((0, 0, 0), keep_edges=False)


MAGENTA = (255, 0, 255)


def drone_status_picture():
    """79x44: the head of a drone creature with a mechanical eye and a red cable,
    on magenta (the client makes magenta transparent)."""
    p = Painter(79, 44)
    cx, cy = 32.0, 25.0
    # The cable leaves the implant behind the head and trails off to the right.
    cable = bezier((44, 24), (57, 40), (63, 6), (78.5, 16), steps=40)
    p.stroke(cable, 3.6, hexrgb("#6E0A0A"))
    p.stroke(cable, 2.4, hexrgb("#C81E1E"))
    p.stroke([(x - 0.3, y - 0.7) for (x, y) in cable], 0.7, hexrgb("#FF7A6A"))
    p.ellipse(78.0, 16.0, 1.8, 2.6, hexrgb("#8A9098"))
    # A grey, assimilated skin.
    creature_ears(p, cx, cy, lit("#8E9A8A", cx, cy - 8, 30, 8), hexrgb("#B4A8A4"))
    p.ellipse(cx, cy, 17.5, 16.5, lit("#9DA895", cx, cy, 17.5, 16.5))
    p.ellipse(cx, cy + 7.2, 10.5, 7.0, lit("#C2CABA", cx, cy + 7, 10.5, 7, low=0.8, high=1.08))
    # A green implant line across the forehead.
    p.stroke([(cx - 12, cy - 10.5), (cx - 4, cy - 10.5), (cx - 1.5, cy - 13), (cx + 3, cy - 13)], 1.0,
             hexrgb("#1FB81F"))
    p.ellipse(cx - 12, cy - 10.5, 1.1, 1.1, hexrgb("#5CFF5C"))
    # The natural eye, dull.
    ex, ey = cx - 7.3, cy - 3.2
    p.ellipse(ex, ey, 4.6, 5.4, hexrgb("#E4E8E0"))
    p.ellipse(ex - 0.4, ey + 0.6, 3.0, 3.7, hexrgb("#4A5A4A"))
    p.ellipse(ex - 0.4, ey + 0.9, 1.7, 2.2, hexrgb("#101410"))
    p.ellipse(ex - 1.1, ey - 1.2, 0.8, 0.8, hexrgb("#FFFFFF"))
    # The mechanical eye: a riveted plate over the other side of the face with
    # a glowing red lens.
    plate = lit("#8C94A2", cx + 8, cy - 4, 9, 8, low=0.6, high=1.35)
    p.polygon([(cx + 1.5, cy - 10.5), (cx + 13.5, cy - 12), (cx + 17, cy - 3), (cx + 14, cy + 4.5), (cx + 2.5, cy + 3)],
              plate)
    p.stroke([(cx + 1.5, cy - 10.5), (cx + 13.5, cy - 12), (cx + 17, cy - 3)], 0.7, hexrgb("#D4DAE2"))
    p.stroke([(cx + 17, cy - 3), (cx + 14, cy + 4.5), (cx + 2.5, cy + 3)], 0.7, hexrgb("#4A505A"))
    for (rx, ry) in ((cx + 3.5, cy - 8.8), (cx + 12.5, cy - 10), (cx + 14.5, cy + 2.2), (cx + 4, cy + 1.2)):
        p.ellipse(rx, ry, 0.8, 0.8, hexrgb("#3A3E46"))
    lx, ly = cx + 8.3, cy - 3.6
    p.ellipse(lx, ly, 5.0, 5.0, hexrgb("#26282E"))
    p.ellipse(lx, ly, 3.7, 3.7, hexrgb("#8C0C0C"))
    p.ellipse(lx, ly, 2.7, 2.7, hexrgb("#FF2A14"))
    p.ellipse(lx, ly, 1.3, 1.3, hexrgb("#FFB080"))
    p.ellipse(lx - 1.6, ly - 1.7, 0.7, 0.7, hexrgb("#FFFFFF"))
    # Nose and a flat mouth.
    p.ellipse(cx, cy + 3.8, 2.6, 1.8, hexrgb("#6E6670"))
    p.stroke([(cx - 4.2, cy + 9.0), (cx + 4.2, cy + 9.0)], 0.9, hexrgb("#3E4440"))
    p.stroke([(cx, cy + 5.4), (cx, cy + 9.0)], 0.8, hexrgb("#3E4440"))
    return p.pixels(MAGENTA, keep_edges=True)


# --- About banner --------------------------------------------------------------
# Angular capitals on a 7 x 10 grid, each a list of strokes (point lists): the
# letters of the product's name and nothing more.
BANNER_GLYPHS = {
    "Z": (7, [[(0, 0), (7, 0), (0, 10), (7, 10)]]),
    "O": (7, [[(2, 0), (5, 0), (7, 2), (7, 8), (5, 10), (2, 10), (0, 8), (0, 2), (2, 0)]]),
    "R": (7, [[(0, 10), (0, 0), (5, 0), (7, 2), (7, 4), (5, 6), (0, 6)], [(4, 6), (7, 10)]]),
    "V": (7, [[(0, 0), (3.5, 10), (7, 0)]]),
    "A": (7, [[(0, 10), (0, 3), (3, 0), (4, 0), (7, 3), (7, 10)], [(0, 6), (7, 6)]]),
    "N": (7, [[(0, 10), (0, 0), (7, 10), (7, 0)]]),
    "I": (0, [[(0, 0), (0, 10)]]),
    "C": (7, [[(7, 2), (5, 0), (2, 0), (0, 2), (0, 8), (2, 10), (5, 10), (7, 8)]]),
    "L": (7, [[(0, 0), (0, 10), (7, 10)]]),
    "E": (7, [[(7, 0), (0, 0), (0, 10), (7, 10)], [(0, 5), (5, 5)]]),
    "T": (7, [[(0, 0), (7, 0)], [(3.5, 0), (3.5, 10)]]),
}


def banner_word(word, cap, gap):
    """The strokes of a word with capitals cap pixels high, gap pixels apart,
    starting at x 0 and top 0; and the word's width."""
    unit = cap / 10.0
    strokes, x = [], 0.0
    for ch in word:
        width, lines = BANNER_GLYPHS[ch]
        strokes += [[(x + px * unit, py * unit) for (px, py) in line] for line in lines]
        x += width * unit + gap
    return strokes, x - gap


def banner_picture():
    """360x99: the product's name in large green capitals with a dark rim, on
    magenta (the client makes magenta transparent)."""
    w, h = 360, 99
    p = Painter(w, h)
    rim, face = hexrgb("#003A00"), hexrgb("#2EE62E")
    top = [("ZORVANI", 50, 12, 9.0, 8), ("CLIENT", 22, 14, 5.0, 70)]
    for (word, cap, gap, thick, y0) in top:
        strokes, width = banner_word(word, cap, gap)
        x0 = (w - width) / 2.0
        placed = [[(x0 + x, y0 + y) for (x, y) in s] for s in strokes]

        def lit_face(x, y, y0=y0, cap=cap):
            t = max(0.0, min(1.0, (y - y0) / cap))
            return mix(hexrgb("#9CFF9C"), face, min(1.0, t * 2.2)) if t < 0.45 else shade(face, 1.0 - 0.35 * (t - 0.45))

        for s in placed:
            p.stroke(s, thick + 3.0, rim)
        for s in placed:
            p.stroke(s, thick, lit_face)
    # A thin rule between the words, broken where the second word sits.
    strokes, width = banner_word("CLIENT", 22, 14)
    left, right = (w - width) / 2.0 - 12, (w + width) / 2.0 + 12
    for (a, b) in ((18, left), (right, w - 18)):
        p.stroke([(a, 81), (b, 81)], 3.0, rim)
        p.stroke([(a, 81), (b, 81)], 1.2, face)
    return p.pixels(MAGENTA, keep_edges=True)


# --- the desktop icon ---------------------------------------------------------
# The logo again, as shapes on a 32-unit square: written as SVG for the scalable
# size and painted with smooth edges for each PNG size, so a menu never shows the
# 32-pixel picture blown up or shrunk.

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "icons", "hicolor")
ICON_NAME = "zorvani-client"
ICON_SIZES = (16, 32, 48, 128)


def logo_shapes():
    """(kind, geometry, colour) in drawing order; the geometry follows logo_picture()."""
    x, y, s = 8, 13, 12
    d = s // 2
    return [
        ("circle", (16, 16, 16), "black"),
        ("polygon", [(x, y), (x + d, y - d), (x + s + d, y - d), (x + s, y)], "ltgreen"),
        ("polygon", [(x + s, y), (x + s + d, y - d), (x + s + d, y + s - d), (x + s, y + s)], "dkgreen"),
        ("rect", (x, y, s, s), "green"),
        ("rect", (x + s // 3, y, 1, s), "dkgreen"),
        ("rect", (x + 2 * s // 3, y, 1, s), "dkgreen"),
        ("rect", (x, y + s // 2, s, 1), "dkgreen"),
        ("ring", (16, 16, 16, 1.5), "green"),
    ]


def logo_svg():
    parts = []
    for kind, g, c in logo_shapes():
        fill = PALETTE[c]
        if kind == "circle":
            parts.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (g + (fill,)))
        elif kind == "polygon":
            points = " ".join("%g,%g" % p for p in g)
            parts.append('<polygon points="%s" fill="%s"/>' % (points, fill))
        elif kind == "rect":
            parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>' % (g + (fill,)))
        else:
            cx, cy, r, w = g
            parts.append('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>'
                         % (cx, cy, r - w / 2, fill, w))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
            + "".join("  %s\n" % p for p in parts) + "</svg>\n")


def logo_rgba(size, samples=8):
    """The shapes painted at size x size pixels; each pixel averages samples x samples points."""
    tests = []
    for kind, g, c in logo_shapes():
        rgb = hexrgb(PALETTE[c])
        if kind == "circle":
            tests.append((lambda x, y, g=g: (x - g[0]) ** 2 + (y - g[1]) ** 2 <= g[2] ** 2, rgb))
        elif kind == "polygon":
            tests.append((lambda x, y, g=g: inside(g, x, y), rgb))
        elif kind == "rect":
            tests.append((lambda x, y, g=g: g[0] <= x < g[0] + g[2] and g[1] <= y < g[1] + g[3], rgb))
        else:
            tests.append((lambda x, y, g=g: g[2] - g[3] <= math.hypot(x - g[0], y - g[1]) <= g[2], rgb))
    unit = 32.0 / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total, sums = 0, [0, 0, 0]
            for j in range(samples):
                for i in range(samples):
                    x, y = (px + (i + 0.5) / samples) * unit, (py + (j + 0.5) / samples) * unit
                    colour = None
                    for test, rgb in tests:
                        if test(x, y):
                            colour = rgb
                    if colour:
                        total += 1
                        for k in range(3):
                            sums[k] += colour[k]
            if total:
                row += bytes([sums[k] // total for k in range(3)] + [255 * total // (samples * samples)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + row for row in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def write_desktop_icons():
    for size in ICON_SIZES:
        write_png(os.path.join(ICONS, "%dx%d" % (size, size), "apps", ICON_NAME + ".png"), size,
                  logo_rgba(size))
    path = os.path.join(ICONS, "scalable", "apps", ICON_NAME + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(logo_svg())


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
    write_rgb("status_ship", 36, 44, ship_status_picture())
    write_rgb("status_drone", 79, 44, drone_status_picture())
    write_rgb("status_creature", 71, 44, creature_status_picture())
    write_rgb("about_banner", 360, 99, banner_picture())
    write_desktop_icons()

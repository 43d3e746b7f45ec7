#!/usr/bin/env python3
"""Draws the viewer's icon resources into ../resources (standard library only).

The pictures are committed; run this again only to change them:
    python3 Source/OrvuCamLinuxViewer/tools/draw_icons.py
Shapes are filled with 4 x 4 supersampling, so edges are smooth without any imaging package.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
SS = 4  # samples per pixel and axis


class Canvas:
    def __init__(self, size, background=(0, 0, 0, 0)):
        self.w = self.h = size
        self.px = [list(background) for _ in range(size * size)]

    def _blend(self, x, y, colour, cover):
        if cover <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        r, g, b, a = colour
        a = a / 255.0 * cover
        d = self.px[y * self.w + x]
        da = d[3] / 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for i, c in enumerate((r, g, b)):
            d[i] = round((c * a + d[i] * da * (1 - a)) / oa)
        d[3] = round(oa * 255)

    def fill(self, inside, colour):
        """Fills the points (in pixel units) for which inside(x, y) holds."""
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                self._blend(x, y, colour, hits / (SS * SS))

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def circle(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def ring(self, cx, cy, r_out, r_in, colour, a0=0.0, a1=360.0):
        def inside(x, y):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if not (r_in * r_in <= d2 <= r_out * r_out):
                return False
            ang = math.degrees(math.atan2(cy - y, x - cx)) % 360
            return a0 <= ang <= a1
        self.fill(inside, colour)

    def polygon(self, pts, colour):
        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.fill(inside, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy)
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        self.polygon([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)], colour)

    def grey(self):
        """The 'Off' look: desaturated and half transparent."""
        for p in self.px:
            v = round(0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2])
            v = 128 + v // 2
            p[0] = p[1] = p[2] = v
            p[3] = p[3] // 2


def png(path, canvas, alpha=True):
    rows = b""
    for y in range(canvas.h):
        row = bytearray([0])
        for x in range(canvas.w):
            p = canvas.px[y * canvas.w + x]
            if alpha:
                row += bytes(p)
            else:  # flatten onto white
                a = p[3] / 255.0
                row += bytes(round(c * a + 255 * (1 - a)) for c in p[:3])
        rows += bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6 if alpha else 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    write(path, data)


def dib_rows(canvas):
    """24-bit bottom-up rows on white, each padded to 4 bytes."""
    out = b""
    stride = (canvas.w * 3 + 3) & ~3
    for y in reversed(range(canvas.h)):
        row = bytearray()
        for x in range(canvas.w):
            p = canvas.px[y * canvas.w + x]
            a = p[3] / 255.0
            row += bytes(round(c * a + 255 * (1 - a)) for c in (p[2], p[1], p[0]))
        out += bytes(row) + b"\0" * (stride - len(row))
    return out


def bmp(path, canvas):
    pixels = dib_rows(canvas)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    write(path, head + info + pixels)


def ico(path, canvas):
    pixels = dib_rows(canvas)
    mask_stride = ((canvas.w + 31) // 32) * 4
    mask = b"\0" * (mask_stride * canvas.h)  # every pixel opaque
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h * 2, 1, 24, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", canvas.w % 256, canvas.h % 256, 0, 0, 1, 24, len(image), 6 + 16)
    write(path, head + entry + image)


def write(path, data):
    full = os.path.join(OUT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


BLUE = (40, 100, 200, 255)
DARK = (50, 50, 60, 255)
GREEN = (40, 160, 60, 255)
RED = (200, 40, 40, 255)
ORANGE = (230, 140, 20, 255)
YELLOW = (240, 200, 60, 255)
WHITE = (255, 255, 255, 255)
GLASS = (200, 225, 250, 255)


def magnifier(c, mark):
    c.circle(10, 10, 7.5, DARK)
    c.circle(10, 10, 5.8, GLASS)
    c.line(15, 15, 21.5, 21.5, 3.2, DARK)
    if mark in ("+", "-"):
        c.rect(6.5, 9.2, 13.5, 10.8, DARK)
    if mark == "+":
        c.rect(9.2, 6.5, 10.8, 13.5, DARK)
    if mark == "1":
        c.rect(9.2, 6.5, 10.8, 13.5, DARK)
        c.polygon([(9.2, 6.5), (10.8, 6.5), (8, 8.5), (7.5, 7.8)], DARK)


def camera(c, s):
    """A camera body in a square of size s (scaled from 32)."""
    k = s / 32.0
    c.rect(10 * k, 6 * k, 20 * k, 10 * k, DARK)
    c.rect(3 * k, 9 * k, 29 * k, 26 * k, DARK)
    c.circle(16 * k, 17.5 * k, 6.5 * k, GLASS)
    c.circle(16 * k, 17.5 * k, 3.5 * k, BLUE)
    c.rect(23 * k, 11 * k, 27 * k, 13 * k, YELLOW)


def toolbar_icons():
    c = Canvas(24)
    c.polygon([(2, 6), (9, 6), (11, 8), (20, 8), (20, 20), (2, 20)], (200, 150, 40, 255))
    c.polygon([(5, 11), (23, 11), (20, 20), (2, 20)], YELLOW)
    png("Icon/Open.png", c)

    c = Canvas(24)
    camera(c, 24)
    c.line(12, 12, 23, 23, 2.6, RED)
    c.line(23, 12, 12, 23, 2.6, RED)
    png("Icon/Close.png", c)

    c = Canvas(24)
    c.polygon([(6, 3), (21, 12), (6, 21)], GREEN)
    png("Icon/Play.png", c)

    c = Canvas(24)
    c.rect(5, 4, 10, 20, BLUE)
    c.rect(14, 4, 19, 20, BLUE)
    png("Icon/Pause.png", c)

    c = Canvas(24)
    c.rect(5, 5, 19, 19, RED)
    png("Icon/Stop.png", c)

    c = Canvas(24)
    c.ring(12, 12, 10, 7.5, ORANGE)
    c.circle(12, 12, 4.5, ORANGE)
    png("Icon/OneShot.png", c)

    for name, mark in (("ZoomIn", "+"), ("ZoomOut", "-"), ("ZoomX1", "1")):
        c = Canvas(24)
        magnifier(c, mark)
        png("Icon/%s.png" % name, c)

    c = Canvas(32)
    camera(c, 32)
    png("Icon/SnapShot.png", c)

    c = Canvas(20, WHITE)
    c.circle(10, 10, 9, BLUE)
    c.circle(10, 5.5, 1.6, WHITE)
    c.rect(8.8, 8, 11.2, 15.5, WHITE)
    bmp("Icon/info.bmp", c)

    c = Canvas(32, WHITE)
    c.rect(0, 0, 32, 32, (30, 60, 120, 255))
    camera(c, 32)
    ico("Icon/Viewer_Main_icon_2.ico", c)


def browser_icons():
    def pair(name, draw):
        c = Canvas(32)
        draw(c)
        png("FeatureView/images/%s.png" % name, c, alpha=False)
        c.grey()
        png("FeatureView/images/%sOff.png" % name, c)

    def az(c):
        for i in range(4):
            c.rect(4, 5 + i * 6, 10 + i * 5, 8.5 + i * 6, BLUE)
        c.polygon([(25, 4), (29, 10), (21, 10)], DARK)
        c.rect(24, 10, 26, 24, DARK)
        c.polygon([(25, 28), (29, 22), (21, 22)], DARK)

    def levels(n):
        def draw(c):
            for i in range(n):
                c.circle(16, 24 - i * 8, 3.5, (GREEN, ORANGE, RED)[n - 1])
        return draw

    def categorized(c):
        c.rect(4, 4, 14, 10, YELLOW)
        c.rect(7, 10, 9, 26, DARK)
        c.rect(9, 15, 14, 17, DARK)
        c.rect(9, 24, 14, 26, DARK)
        c.rect(15, 13, 28, 19, BLUE)
        c.rect(15, 22, 28, 28, BLUE)

    pair("AZSorted", az)
    pair("Beginner", levels(1))
    pair("Expert", levels(2))
    pair("Guru", levels(3))
    pair("Categorized", categorized)

    c = Canvas(32)
    c.fill(lambda x, y: ((x - 16) / 13) ** 2 + ((y - 16) / 8) ** 2 <= 1, DARK)
    c.fill(lambda x, y: ((x - 16) / 11) ** 2 + ((y - 16) / 6) ** 2 <= 1, WHITE)
    c.circle(16, 16, 4, DARK)
    c.line(5, 27, 27, 5, 2.5, RED)
    png("FeatureView/images/Invisible.png", c)

    c = Canvas(32)
    c.ring(16, 16, 12, 8.5, BLUE, 0, 290)
    c.polygon([(22, 4), (30, 11), (20, 15)], BLUE)
    png("FeatureView/images/RefreshArrow_Blue.png", c)

    c = Canvas(16)
    c.polygon([(5, 3), (12, 8), (5, 13)], DARK)
    png("FeatureView/images/Folded.png", c)

    c = Canvas(16)
    c.polygon([(3, 5), (13, 5), (8, 12)], DARK)
    png("FeatureView/images/Collapsed.png", c)


if __name__ == "__main__":
    toolbar_icons()
    browser_icons()

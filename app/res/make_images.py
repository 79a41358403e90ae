#!/usr/bin/env python3
"""Draws the program's bitmaps, icon and empty wave into this folder.

The pictures are simple shapes on the fuchsia mask colour ($FF00FF), which
the tool bar, image lists and bit buttons draw as see-through. Run it again
after changing a picture; its output is committed beside it."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MASK = (255, 0, 255)


class Picture:
    def __init__(self, w, h, bg=MASK):
        self.w, self.h = w, h
        self.px = [[bg for _ in range(w)] for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.put(x, y0, c)
            self.put(x, y1 - 1, c)
        for y in range(y0, y1):
            self.put(x0, y, c)
            self.put(x1 - 1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r0, r1, c):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r0 <= d <= r1:
                    self.put(x, y, c)

    def polygon(self, pts, c):
        for y in range(self.h):
            for x in range(self.w):
                if inside(pts, x + 0.5, y + 0.5):
                    self.put(x, y, c)

    def cylinder(self, x0, y0, w, h, body, top, edge):
        """A database drum: a body with an elliptic top."""
        ry = max(2, h // 6)
        self.rect(x0, y0 + ry, x0 + w, y0 + h - ry, body)
        for y in range(self.h):
            for x in range(self.w):
                ex = (x + 0.5 - (x0 + w / 2)) / (w / 2)
                for cy, col in ((y0 + h - ry, body), (y0 + ry, top)):
                    ey = (y + 0.5 - cy) / ry
                    if ex * ex + ey * ey <= 1:
                        self.put(x, y, col)
        for x in range(x0, x0 + w):
            self.put(x, y0 + h // 2, edge)

    def bmp(self, name):
        row = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = bytearray()
            for (r, g, b) in self.px[y]:
                line += bytes((b, g, r))
            line += b"\0" * (row - len(line))
            data += line
        head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(head + info + data)

    def ico_image(self):
        """One icon image: 32-bit colour with alpha from the mask colour, and an AND mask."""
        xor = bytearray()
        for y in range(self.h - 1, -1, -1):
            for (r, g, b) in self.px[y]:
                a = 0 if (r, g, b) == MASK else 255
                xor += bytes((b if a else 0, g if a else 0, r if a else 0, a))
        mrow = ((self.w + 31) // 32) * 4
        andm = bytearray()
        for y in range(self.h - 1, -1, -1):
            bits = bytearray(mrow)
            for x, c in enumerate(self.px[y]):
                if c == MASK:
                    bits[x // 8] |= 0x80 >> (x % 8)
            andm += bits
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
        return info + xor + andm


def inside(pts, x, y):
    n, c = len(pts), False
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def write_ico(name, pictures):
    images = [p.ico_image() for p in pictures]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for p, img in zip(pictures, images):
        out += struct.pack("<BBBBHHII", p.w % 256, p.h % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out + b"".join(images))


BLUE, DBLUE, LBLUE = (40, 90, 180), (20, 50, 120), (120, 170, 235)
GREEN, DGREEN = (30, 150, 60), (10, 90, 30)
RED, DRED = (200, 40, 40), (120, 10, 10)
GREY, DGREY, WHITE, BLACK = (190, 190, 190), (90, 90, 90), (255, 255, 255), (0, 0, 0)
YELLOW, ORANGE = (250, 210, 60), (220, 140, 30)


def program_icon(size):
    p = Picture(size, size)
    s = size / 32
    p.cylinder(int(3 * s), int(4 * s), int(16 * s), int(24 * s), BLUE, LBLUE, DBLUE)
    p.polygon([(14 * s, 14 * s), (22 * s, 14 * s), (22 * s, 9 * s), (30 * s, 17 * s),
               (22 * s, 25 * s), (22 * s, 20 * s), (14 * s, 20 * s)], ORANGE)
    return p


def arrow(up):
    """A scroll arrow of the folder bar; its edge stays in the see-through colour
    (the bottom-left pixel names it)."""
    p = Picture(11, 7)
    for i in range(5):
        y = 1 + ((4 - i) if up else i)
        p.rect(1 + i, y, 10 - i, y + 1, BLACK)
    return p


def exit_glyph():
    p = Picture(16, 16)
    p.rect(2, 1, 10, 15, DGREY)
    p.rect(3, 2, 9, 14, (150, 110, 60))
    p.put(7, 8, YELLOW)
    p.polygon([(9, 6.5), (12, 6.5), (12, 4), (15.5, 8), (12, 12), (12, 9.5), (9, 9.5)], GREEN)
    return p


def plug(connected):
    p = Picture(16, 16)
    p.rect(1, 6, 6, 11, DGREY)          # socket
    p.rect(0, 7, 2, 10, GREY)
    gap = 0 if connected else 3
    p.rect(6 + gap, 5, 11 + gap, 12, GREEN if connected else RED)   # plug body
    p.rect(4 + gap, 7, 6 + gap, 8, DGREY)                             # prongs
    p.rect(4 + gap, 9, 6 + gap, 10, DGREY)
    p.rect(11 + gap, 8, 16, 9, BLACK)                                 # cable
    return p


def ellipsis():
    """The glyph of the edits' picker buttons: three dots."""
    p = Picture(10, 4)
    for x in (0, 4, 8):
        p.rect(x, 1, x + 2, 3, BLACK)
    return p


def go_glyph():
    p = Picture(32, 32)
    p.disc(16, 16, 14, DGREEN)
    p.disc(16, 16, 12.5, GREEN)
    p.polygon([(12, 8), (24, 16), (12, 24)], WHITE)
    return p


def stop_glyph():
    p = Picture(32, 32)
    pts = [(16 + 14 * math.cos(math.pi / 8 + i * math.pi / 4), 16 + 14 * math.sin(math.pi / 8 + i * math.pi / 4))
           for i in range(8)]
    p.polygon(pts, DRED)
    pts = [(16 + 12.5 * math.cos(math.pi / 8 + i * math.pi / 4), 16 + 12.5 * math.sin(math.pi / 8 + i * math.pi / 4))
           for i in range(8)]
    p.polygon(pts, RED)
    p.rect(10, 10, 22, 22, WHITE)
    return p


def file_to_server():
    """Folder bar item: a page going into a database."""
    p = Picture(32, 32)
    p.rect(2, 3, 13, 17, DGREY)
    p.rect(3, 4, 12, 16, WHITE)
    for y in (6, 9, 12):
        p.rect(4, y, 11, y + 1, LBLUE)
    p.polygon([(9, 19), (14, 19), (14, 16), (19, 21), (14, 26), (14, 23), (9, 23)], ORANGE)
    p.cylinder(19, 8, 12, 20, BLUE, LBLUE, DBLUE)
    return p


def server_to_server():
    """Folder bar item: two databases with an arrow between them."""
    p = Picture(32, 32)
    p.cylinder(1, 6, 11, 20, BLUE, LBLUE, DBLUE)
    p.cylinder(20, 6, 11, 20, GREEN, (140, 220, 150), DGREEN)
    p.polygon([(11, 14), (16, 14), (16, 11), (21, 16), (16, 21), (16, 18), (11, 18)], ORANGE)
    return p


def logo():
    p = Picture(64, 64, (255, 255, 255))
    p.cylinder(6, 8, 30, 48, BLUE, LBLUE, DBLUE)
    p.frame(0, 0, 64, 64, DGREY)
    p.polygon([(26, 26), (44, 26), (44, 16), (60, 32), (44, 48), (44, 38), (26, 38)], ORANGE)
    return p


def empty_wave():
    """352 bytes: a short silent mono 22,050 Hz wave."""
    samples = 352 - 44
    data = b"\x80" * samples
    fmt = struct.pack("<HHIIHH", 1, 1, 22050, 22050, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(os.path.join(HERE, "empty.wav"), "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    write_ico("tarnix.ico", [program_icon(32), program_icon(16)])
    arrow(True).bmp("uparrow.bmp")
    arrow(False).bmp("downarrow.bmp")
    exit_glyph().bmp("exit.bmp")
    plug(True).bmp("connect.bmp")
    plug(False).bmp("disconnect.bmp")
    go_glyph().bmp("go.bmp")
    ellipsis().bmp("ellipsis.bmp")
    stop_glyph().bmp("stop.bmp")
    file_to_server().bmp("filetoserver.bmp")
    server_to_server().bmp("servertoserver.bmp")
    logo().bmp("logo.bmp")
    empty_wave()

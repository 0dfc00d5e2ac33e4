#!/usr/bin/env python3
"""Writes the button glyphs (forms/glyphs/*.bmp) and the program icon
(forms/MAINICON.ico) from the pixel art below. Standard library only.

    make_glyphs.py [--out REPO] [--preview DIR]

--preview also writes each picture enlarged as PNG, with a pixel grid and
transparent pixels shown as a chequer, to look at while drawing.
"""

import argparse
import os
import struct
import zlib

BLACK = (0, 0, 0)
MAROON = (128, 0, 0)
GREEN = (0, 128, 0)
OLIVE = (128, 128, 0)
NAVY = (0, 0, 128)
PURPLE = (128, 0, 128)
TEAL = (0, 128, 128)
SILVER = (192, 192, 192)
GREY = (128, 128, 128)
RED = (255, 0, 0)
LIME = (0, 255, 0)
YELLOW = (255, 255, 0)
BLUE = (0, 0, 255)
MAGENTA = (255, 0, 255)
CYAN = (0, 255, 255)
WHITE = (255, 255, 255)

# The 16 colours of the Windows palette, in their usual order.
STANDARD_16 = [BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER,
               GREY, RED, LIME, YELLOW, BLUE, MAGENTA, CYAN, WHITE]


class Picture:
    """A grid of RGB colours, row 0 at the top; None is transparent."""

    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.rows = [[background] * width for _ in range(height)]

    def get(self, x, y):
        return self.rows[y][x]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def draw(self, art, legend, left=0, top=0):
        """Lays a block of text art over the picture; a space or a character
        missing from the legend leaves the pixel as it is."""
        for dy, line in enumerate(art.strip('\n').split('\n')):
            for dx, ch in enumerate(line):
                if ch in legend:
                    self.set(left + dx, top + dy, legend[ch])

    def colours(self):
        return {c for row in self.rows for c in row}


def parse_art(art, legend):
    lines = art.strip('\n').split('\n')
    width = len(lines[0])
    for line in lines:
        assert len(line) == width, 'ragged art: %r' % line
    picture = Picture(width, len(lines), None)
    for y, line in enumerate(lines):
        for x, ch in enumerate(line):
            picture.rows[y][x] = legend[ch]
    return picture


# ---------------------------------------------------------------- writers

def bmp_bytes(picture, bpp, palette=None):
    """A Windows BMP: file header, BITMAPINFOHEADER, palette (4 and 8 bits),
    rows bottom-up, each padded to four bytes."""
    w, h = picture.width, picture.height
    if bpp in (4, 8):
        size = 1 << bpp
        palette = list(palette)
        assert len(palette) <= size
        for c in picture.colours():
            assert c in palette, 'colour %r not in the palette' % (c,)
        palette += [BLACK] * (size - len(palette))
        table = b''.join(struct.pack('<BBBB', b, g, r, 0)
                         for (r, g, b) in palette)
    else:
        table = b''
    stride = (w * bpp + 31) // 32 * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = picture.rows[y]
        line = bytearray()
        if bpp == 24:
            for (r, g, b) in row:
                line += bytes((b, g, r))
        elif bpp == 8:
            line += bytes(palette.index(c) for c in row)
        elif bpp == 4:
            idx = [palette.index(c) for c in row] + [0]
            for x in range(0, w, 2):
                line.append(idx[x] << 4 | idx[x + 1])
        line += bytes(stride - len(line))
        data += line
    offset = 14 + 40 + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, 0, len(data),
                       0, 0, 0, 0)
    return header + info + table + bytes(data)


def ico_bytes(picture):
    """A Windows icon with one 32x32 image: 4 bits per pixel, standard
    palette, AND mask set where the picture is transparent."""
    w, h = picture.width, picture.height
    table = b''.join(struct.pack('<BBBB', b, g, r, 0)
                     for (r, g, b) in STANDARD_16)
    xor = bytearray()
    mask = bytearray()
    xor_stride = (w * 4 + 31) // 32 * 4
    mask_stride = (w + 31) // 32 * 4
    for y in range(h - 1, -1, -1):
        row = picture.rows[y]
        idx = [0 if c is None else STANDARD_16.index(c) for c in row] + [0]
        line = bytearray(idx[x] << 4 | idx[x + 1] for x in range(0, w, 2))
        xor += line + bytes(xor_stride - len(line))
        bits = bytearray(mask_stride)
        for x, c in enumerate(row):
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 4, 0,
                       len(xor) + len(mask), 0, 0, 0, 0)
    image = info + table + bytes(xor) + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', w, h, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png_bytes(rgba_rows):
    h = len(rgba_rows)
    w = len(rgba_rows[0])
    raw = b''.join(b'\0' + bytes(v for px in row for v in px)
                   for row in rgba_rows)

    def chunk(kind, data):
        body = kind + data
        return (struct.pack('>I', len(data)) + body +
                struct.pack('>I', zlib.crc32(body) & 0xffffffff))
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def preview(picture, key, scale=16):
    """Enlarged view: key-coloured and transparent pixels as a chequer,
    a thin grid between pixels."""
    rows = []
    for y in range(picture.height * scale):
        row = []
        for x in range(picture.width * scale):
            c = picture.get(x // scale, y // scale)
            if x % scale == 0 or y % scale == 0:
                row.append((90, 90, 90, 255))
            elif c is None or c == key:
                light = ((x // 4) + (y // 4)) % 2
                row.append((255, 200, 230, 255) if light else
                           (230, 170, 210, 255))
            else:
                row.append(c + (255,))
        rows.append(row)
    return png_bytes(rows)


# ------------------------------------------------------------------ glyphs

def add_glyph():
    return parse_art('''
.............
.............
.....KKK.....
.....KBK.....
.....KBK.....
..KKKKBKKKK..
..KBBBBBBBK..
..KKKKBKKKK..
.....KBK.....
.....KBK.....
.....KKK.....
.............
.............
''', {'.': SILVER, 'K': BLACK, 'B': BLUE})


def delete_glyph():
    return parse_art('''
.............
.............
.............
.............
.............
..KKKKKKKKK..
..KBBBBBBBK..
..KKKKKKKKK..
.............
.............
.............
.............
.............
''', {'.': SILVER, 'K': BLACK, 'B': BLUE})


def add_station_glyph():
    return parse_art('''
.............
....KKKKK....
....KBBBK....
....KBBBK....
.KKKKBBBKKKK.
.KBBBBBBBBBK.
.KBBBBBBBBBK.
.KBBBBBBBBBK.
.KKKKBBBKKKK.
....KBBBK....
....KBBBK....
....KKKKK....
.............
''', {'.': SILVER, 'K': BLACK, 'B': BLUE})


EDIT_BLUE = (0, 0, 191)
# The standard palette with its dark blue made a little lighter.
EDIT_PALETTE = [EDIT_BLUE if c == NAVY else c for c in STANDARD_16]


def edit_glyph():
    return parse_art('''
.............KKKK
............KMMMK
............KMMMK
............KKKKK
...........KYYGK.
...........KYYGK.
BBBBBBBBBBBKYYGK.
BBWBWBWBBBKYYGK..
BBBBBBBBBBKYYGK..
B.........KYYK...
B.KK.KK.KK.KK....
B..........K.....
B.KK.KK.KK.B.....
B..........B.....
BGGGGGGGGGGB.....
BBBBBBBBBBBB.....
.................
''', {'.': SILVER, 'K': BLACK, 'B': EDIT_BLUE, 'W': WHITE, 'G': GREY,
      'Y': YELLOW, 'M': MAGENTA})


def connect_glyph():
    pic = parse_art('''
......KKKKKKG
......KFFFFKG
.....KFFFFKG.
.....KFFFFKG.
....KFFFFKG..
....KFFFFKG..
...KFFFFKKKG.
...KFFFFFFKG.
...KKKKFFKG..
.....KFFKG...
.....KFKG....
....KFKG.....
...KFKG......
...KKG.......
..KKG........
.KKG.........
.KG..........
''', {'.': SILVER, 'K': BLACK, 'G': GREY, 'F': 'F'})
    for y in range(pic.height):
        for x in range(pic.width):
            if pic.get(x, y) == 'F':
                pic.set(x, y, YELLOW if (x + y) % 2 == 0 else WHITE)
    return pic


CONNECT_PALETTE = [BLACK, YELLOW, WHITE, GREY, SILVER]

WALL = (191, 191, 191)
NEAR_WHITE = (240, 240, 240)
DOORWAY = (64, 64, 64)
DARK_TEAL = (0, 96, 96)
DOOR_EDGE = (0, 64, 64)


def exit_glyph():
    # Pure white is the transparent colour: only the front of the floor
    # uses it, the wall and the back of the floor are drawn.
    return parse_art('''
......................
....................EE
..................EEPE
...........DDDDDDEPPPE
...........DDDDDDEPPPE
...........DDDDDDEPPPE
......T....DDDDDDEPPPE
......TT...DDDDDDEPPPE
......TCT..DDDDDDEPPPE
.TTTTTTCCT.DDDDDDEPPPE
.TCCCCCCCCTDDDDDDEPPCE
.TCCCCCCCCCTDDDDDEPPPE
.TCCCCCCCCTDDDDDDEPPPE
.TTTTTTCCT.DDDDDDEPPPE
......TCT..DDDDDDEPPPE
......TT...DDDDDDEPPPE
......T....DDDDDDEPPPE
LLLLLLLLLLLLLLLLLLEPPE
FFFFFFFFFFFFFFFFFFFEEE
FFFFFFFFFFFFFFFFFFFFFE
WWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWW
''', {'.': WALL, 'D': DOORWAY, 'T': DARK_TEAL, 'C': CYAN, 'E': DOOR_EDGE,
      'P': TEAL, 'L': DOORWAY, 'F': NEAR_WHITE, 'W': WHITE})


DIALOG_GREY = (189, 189, 189)
LIGHT_CYAN = (160, 255, 255)
DARK_YELLOW = (176, 176, 0)
LIGHT_TEAL = (0, 160, 160)
SHADOW = (128, 128, 128)


def exit_dialog_glyph():
    pic = parse_art('''
.........................
.........................
......................E..
....................EEE..
...........KKKKKKKKEQPE..
...........KOOOOOOKEQPE..
.......T...KOYYYYYKEQPE..
.......TT..KOYYYYYKEQPE..
.......TWT.KOYYYYYKEQPE..
.......TCCTKOYYYYYKEQPE..
.TTTTTTTCCCTYYYYYYKEQPE..
.TWWWWWWWCCCTYYYYYKEQPE..
.TCCCCCCCCCCCTYYYYKEQYE..
.TCCCCCCCCCCTYYYYYKEQPE..
.TTTTTTTCCCTOYYYYYKEQPE..
.......TCCTKOYYYYYKEQPE..
.......TCT.KOYYYYYKEQPE..
.......TT..KOYYYYYKEQPE..
.......T...KOYYYYYKEQPE..
...........KOYYYYYKEQPE..
KKKKKKKKKKKKKKKKKKKKEPPE.
.....................EEE.
.........................
.........................
''', {'.': DIALOG_GREY, 'K': BLACK, 'Y': YELLOW, 'O': DARK_YELLOW,
      'T': TEAL, 'C': LIGHT_CYAN, 'W': WHITE, 'E': DOOR_EDGE, 'P': TEAL,
      'Q': LIGHT_TEAL})
    # Shadows one pixel below and right of the arrow and of the door.
    arrow = (TEAL, LIGHT_CYAN, WHITE)
    door = (DOOR_EDGE, TEAL, LIGHT_TEAL)
    shade = {DIALOG_GREY: SHADOW, YELLOW: DARK_YELLOW}
    casts = []
    for y in range(pic.height):
        for x in range(pic.width):
            c = pic.get(x, y)
            if c in arrow and x < 14 or c in door and x >= 19:
                casts.append((x + 1, y + 1))
    for (x, y) in casts:
        if x < pic.width and y < pic.height - 2 and pic.get(x, y) in shade:
            pic.set(x, y, shade[pic.get(x, y)])
    return pic



def diskette():
    return parse_art('''
....................
....................
..KKKKKKKKKKKKKKK...
..KBWWWWWWWWWWWWBK..
..KBWWWWWWWWWWWWBK..
..KBWWWWWWWWWWWWBK..
..KBWWWWWWWWWWWWBK..
..KBWWWWWWWWWWWWBK..
..KBWWWWWWWWWWWWBK..
..KBWWWWWWWWWWWWBK..
..KBBBBBBBBBBBBBBK..
..KBBBBBBBBBBBBBBK..
..KBBSSSSSSSSSSBBK..
..KBBSSSSSSBBSSBBK..
..KBBSSSSSSBBSSBBK..
..KBBSSSSSSBBSSBBK..
..KBBSSSSSSSSSSBBK..
..KKKKKKKKKKKKKKKK..
....................
....................
''', {'.': OLIVE, 'K': BLACK, 'B': NAVY, 'W': WHITE, 'S': SILVER})


def greyed_diskette():
    # The same outline, label and shutter as lines: grey, each with a white
    # line one pixel below and right of it, as a greyed button shows them.
    lines = parse_art('''
....................
....................
..XXXXXXXXXXXXXXX...
..X.X..........X.X..
..X.X..........X.X..
..X.X..........X.X..
..X.X..........X.X..
..X.X..........X.X..
..X.X..........X.X..
..X.XXXXXXXXXXXX.X..
..X..............X..
..X..............X..
..X..XXXXXXXXXX..X..
..X..X....XX..X..X..
..X..X....XX..X..X..
..X..X....XX..X..X..
..X..X........X..X..
..XXXXXXXXXXXXXXXX..
....................
....................
''', {'.': None, 'X': GREY})
    pic = Picture(20, 20, OLIVE)
    for y in range(20):
        for x in range(20):
            if lines.get(x, y) and not (x + 1 < 20 and y + 1 < 20 and
                                        lines.get(x + 1, y + 1)):
                pic.set(x + 1, y + 1, WHITE)
    for y in range(20):
        for x in range(20):
            if lines.get(x, y):
                pic.set(x, y, GREY)
    return pic


def save_glyph():
    pic = Picture(40, 20, OLIVE)
    for half, image in enumerate((diskette(), greyed_diskette())):
        for y in range(20):
            for x in range(20):
                pic.set(20 * half + x, y, image.get(x, y))
    return pic


def icon():
    pic = Picture(32, 32, None)

    def box(left, top):
        # 12 x 10, lit from the top left, two leads above and below.
        for y in range(top, top + 10):
            for x in range(left, left + 12):
                edge = x in (left, left + 11) or y in (top, top + 9)
                if edge:
                    c = BLACK
                elif x == left + 1 or y == top + 1:
                    c = WHITE
                elif x == left + 10 or y == top + 8:
                    c = GREY
                else:
                    c = SILVER
                pic.set(x, y, c)
        for x in (left + 3, left + 8):
            for y in list(range(top - 3, top)) + list(range(top + 10,
                                                            top + 13)):
                pic.set(x, y, GREY)
        for x in range(left + 3, left + 7):
            pic.set(x, top + 6, BLACK)
        pic.set(left + 8, top + 6, LIME)

    box(1, 3)
    box(19, 19)
    # The cable: from the first box's right lead below it across to the
    # second box's left lead above it.
    for x in range(9, 23):
        pic.set(x, 16, BLACK)
    # The cylinder it runs through, its near end towards the first box.
    pic.draw('''
 KKKKKKK
KSKWWWWWK
KSKSSSSSK
KSKGGGGGK
 KKKKKKK
''', {'K': BLACK, 'W': WHITE, 'S': SILVER, 'G': GREY}, 12, 14)
    return pic


GLYPHS = [
    # file, draw, bits per pixel, palette
    ('add.bmp', add_glyph, 4, STANDARD_16),
    ('delete.bmp', delete_glyph, 4, STANDARD_16),
    ('edit.bmp', edit_glyph, 4, EDIT_PALETTE),
    ('connect.bmp', connect_glyph, 8, CONNECT_PALETTE),
    ('exit.bmp', exit_glyph, 24, None),
    ('save.bmp', save_glyph, 4, STANDARD_16),
    ('add_station.bmp', add_station_glyph, 4, STANDARD_16),
    ('exit_dialog.bmp', exit_dialog_glyph, 8, None),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', default=os.path.join(here, '..', '..'))
    parser.add_argument('--preview')
    args = parser.parse_args()
    glyph_dir = os.path.join(args.out, 'forms', 'glyphs')
    os.makedirs(glyph_dir, exist_ok=True)
    for name, draw, bpp, palette in GLYPHS:
        pic = draw()
        if bpp == 8 and palette is None:
            palette = sorted(pic.colours())
        with open(os.path.join(glyph_dir, name), 'wb') as f:
            f.write(bmp_bytes(pic, bpp, palette))
        if args.preview:
            key = pic.get(0, pic.height - 1)
            with open(os.path.join(args.preview, name + '.png'), 'wb') as f:
                f.write(preview(pic, key))
    pic = icon()
    with open(os.path.join(args.out, 'forms', 'MAINICON.ico'), 'wb') as f:
        f.write(ico_bytes(pic))
    if args.preview:
        with open(os.path.join(args.preview, 'MAINICON.png'), 'wb') as f:
            f.write(preview(pic, None))


if __name__ == '__main__':
    main()

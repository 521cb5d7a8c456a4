#!/usr/bin/env python3
"""Writes the program's pictures as XPM text beside this script.

The glyphs are drawn by hand below, one character per pixel; 'Y', 'S' and 'H' are
checker fills (yellow/white, silver/white, yellow/white). The disabled cell of each
glyph is made from the first: black edges and red marks become grey with a white
copy one pixel down and to the right, everything else the see-through olive.
Run it after changing a drawing and commit the XPM files it writes.
"""
import os

# The 16 colours of the VGA palette, one character each.
PALETTE = {
    'k': '#000000', 'm': '#800000', 'g': '#008000', 'o': '#808000',
    'n': '#000080', 'p': '#800080', 't': '#008080', 's': '#C0C0C0',
    'd': '#808080', 'r': '#FF0000', 'l': '#00FF00', 'y': '#FFFF00',
    'b': '#0000FF', 'f': '#FF00FF', 'c': '#00FFFF', 'w': '#FFFFFF',
}
CHECKERS = {'Y': ('y', 'w'), 'S': ('s', 'w'), 'H': ('y', 'w')}
HERE = os.path.dirname(os.path.abspath(__file__))


def resolve(rows):
    out = []
    for y, row in enumerate(rows):
        line = ''
        for x, ch in enumerate(row):
            if ch in CHECKERS:
                ch = CHECKERS[ch][(x + y) % 2]
            line += ch
        out.append(line)
    return out


def overlay(base, top):
    return [''.join(t if t != '.' else b for b, t in zip(br, tr)) for br, tr in zip(base, top)]


def check(rows, w, h, name):
    assert len(rows) == h, (name, len(rows))
    for i, r in enumerate(rows):
        assert len(r) == w, (name, i, len(r), r)
        for ch in r:
            assert ch in PALETTE, (name, i, ch)


def luminance(ch):
    v = PALETTE[ch]
    r, g, b = int(v[1:3], 16), int(v[3:5], 16), int(v[5:7], 16)
    return 0.299 * r + 0.587 * g + 0.114 * b


def disabled(cell):
    # Outlines only: black edges (not the inside of solid black areas) and the red marks.
    h, w = len(cell), len(cell[0])

    def at(x, y):
        return cell[y][x] if 0 <= x < w and 0 <= y < h else 'o'

    def is_ink(x, y):
        c = cell[y][x]
        if c == 'r':
            return True
        if c != 'k':
            return False
        return not all(at(x + dx, y + dy) == 'k' for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))

    ink = [[is_ink(x, y) for x in range(w)] for y in range(h)]
    out = [['o'] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if ink[y][x] and x + 1 < w and y + 1 < h:
                out[y + 1][x + 1] = 'w'
    for y in range(h):
        for x in range(w):
            if ink[y][x]:
                out[y][x] = 'd'
    return [''.join(r) for r in out]


def write_xpm(name, rows):
    h, w = len(rows), len(rows[0])
    used = [c for c in PALETTE]
    ident = name.replace('.xpm', '').replace('-', '_')
    lines = ['/* XPM */', 'static const char *%s[] = {' % ident,
             '"%d %d %d 1",' % (w, h, len(used))]
    lines += ['"%s c %s",' % (c, PALETTE[c]) for c in used]
    lines += ['"%s",' % r for r in rows[:-1]] + ['"%s"' % rows[-1], '};']
    with open(os.path.join(HERE, name), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def glyph(name, rows):
    rows = resolve(rows)
    check(rows, 16, 16, name)
    assert rows[15][0] == 'o', name
    dis = disabled(rows)
    write_xpm(name, [a + b for a, b in zip(rows, dis)])


# ---------------------------------------------------------------- glyphs

HELP_BALL = [
    "oooooooooooooooo",
    "oooookkkkkkooooo",
    "oookkYYYYYYkkooo",
    "ookYYYrrrrYYYkoo",
    "okYYYrrYYrrYYYko",
    "okYYYYYYYrrYYYko",
    "okYYYYYYrrYYYYko",
    "okYYYYYrrYYYYYko",
    "okYYYYYrrYYYYYko",
    "okYYYYYYYYYYYYko",
    "okYYYYYrrYYYYYko",
    "okYYYYYrrYYYYYko",
    "ookYYYYYYYYYYkoo",
    "oookkYYYYYYkkooo",
    "oooookkkkkkooooo",
    "oooooooooooooooo",
]

DOOR = [
    "oooooooooooookkoo",
    "ookkkkkkkkkkkykoo",
    "ookccccccckyyykoo",
    "ookccccccckyyykoo",
    "ookmmmmmmmkyyykoo",
    "ookmmmmmmmkyyykoo",
    "ookmmmmmmmkyyykoo",
    "ookmmmmmmmkyyykoo",
    "ookmmmmmmmkykykoo",
    "ookmmmmmmmkyyykoo",
    "ookmmmmmmmkyyykoo",
    "ookmmmmmmmkyyykoo",
    "ookmmmmmmmkyyykoo",
    "ookmmmmmmmkyyykoo",
    "oooyyyyyyyykkykoo",
    "ooyyyyyyyyyyykkoo",
]
DOOR = [r[:16] for r in DOOR]

_SHEET8 = [
    "kkkkkkoo",
    "kwwwwkko",
    "kwkkwkwk",
    "kwwwwkkk",
    "kwkkkkwk",
    "kwwwwwwk",
    "kwkkkkwk",
    "kwwwwwwk",
    "kwkkkwwk",
    "kkkkkkkk",
]
OPEN_SHEET = (
    ["oyoooooyooooooyo", "ooyooooyoooooyoo", "oooooooooooooooo"]
    + ["oooo" + r + "oooo" if i != 4 else "yyyo" + r + "oyyy" for i, r in enumerate(_SHEET8)]
    + ["oooooooooooooooo", "ooyooooyoooooyoo", "oyoooooyooooooyo"]
)

_FLOPPY = [
    "kkkkkkkkk",
    "kbbbbbbbk",
    "kwwwwwwwk",
    "kwkkkkkwk",
    "kkkkkkkkk",
    "kkssksskk",
    "kkssksskk",
    "kkkkkkkkk",
]
SAVE_TO_DISK = [
    "okkkkkkooooooooo",
    "okwwwwkrrroooooo",
    "okwkkwkrrrrooooo",
    "okwwwwkooorroooo",
    "okwkkwkooorroooo",
    "okwwwwkorrrrrroo",
    "okkkkkkoorrrrooo",
    "oooooooooorroooo",
] + ["ooooooo" + r for r in _FLOPPY]

PRINTER = [
    "oooo" + "kkkkkkkk" + "oooo",
    "oooo" + "kwwwwwwk" + "oooo",
    "oooo" + "kwkkkkwk" + "oooo",
    "oooo" + "kwwwwwwk" + "oooo",
    "oooo" + "kwkkkkwk" + "oooo",
    "oooo" + "kwwwwwwk" + "oooo",
    "o" + "kkkkkkkkkkkkkk" + "o",
    "o" + "kSSSSSSSSSSSSk" + "o",
    "o" + "kSSSSSSSSSSSSk" + "o",
    "o" + "kSSSSSSSSSSrSk" + "o",
    "o" + "kSSSSSSSSSSSSk" + "o",
    "o" + "kkkkkkkkkkkkkk" + "o",
    "oo" + "kddddddddddk" + "oo",
    "oo" + "kddddddddddk" + "oo",
    "oo" + "kkkkkkkkkkkk" + "oo",
    "oooooooooooooooo",
]

_EDIT_SHEET = ["ooooo" + r + "o" for r in [
    "kkkkkkkkoo",
    "kwwwwwwkko",
    "kwwwwwwkwk",
    "kwwwwwwkkk",
    "kwwwwwwwwk",
    "kwkkkkkkwk",
    "kwwwwwwwwk",
    "kwkkkkkkwk",
    "kwwwwwwwwk",
    "kwkkkkkkwk",
    "kwwwwwwwwk",
    "kwkkkkkkwk",
    "kwwwwwwwwk",
    "kwkkkkwwwk",
    "kkkkkkkkkk",
]] + ["oooooooooooooooo"]
_HAND_AND_PENCIL = [
    "................",
    ".rr.............",
    ".rrk............",
    "..kyyk..........",
    "...kyyk.........",
    "....kyyk........",
    ".....kyyk.......",
    "..kkkkkyyk......",
    "cckHHHHkyyk.....",
    "cckHHHHHkkk.....",
    "cckHHHHHHHk.....",
    "cckHHHHHHk......",
    "cckHHHHHk.......",
    "cckkkkkk........",
    "................",
    "................",
]
EDIT_SHEET = overlay(_EDIT_SHEET, _HAND_AND_PENCIL)


# ---------------------------------------------------------------- 32 x 32 pictures

class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            if c in CHECKERS:
                c = CHECKERS[c][(x + y) % 2]
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def hline(self, x0, x1, y, c):
        self.rect(x0, y, x1, y, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, y0, x, y1, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def draw(self, x0, y0, rows):
        for dy, row in enumerate(rows):
            for dx, c in enumerate(row):
                if c != '.':
                    self.put(x0 + dx, y0 + dy, c)

    def rows(self):
        return [''.join(r) for r in self.px]


def main_icon():
    cv = Canvas(32, 32, 'w')
    # Stems fanning out of the pot.
    for x1, y1 in [(15, 4), (8, 8), (23, 7), (5, 14), (26, 13), (11, 12), (20, 11)]:
        cv.line(15 + (1 if x1 > 15 else 0), 21, x1, y1, 'o')
    # Leaves along the stems.
    leaf_l = ["..gg", ".ggl", "ggl.", "gg.."]
    leaf_r = ["gg..", "lgg.", ".lgg", "..gg"]
    for x, y in [(9, 15), (7, 11), (12, 8)]:
        cv.draw(x, y, leaf_l)
    for x, y in [(18, 15), (21, 10), (17, 7)]:
        cv.draw(x, y, leaf_r)
    # Flowers: red petals, darker edge, yellow heart.
    flower = [".mrm.", "mrrrm", "rryrr", "mrrrm", ".mrm."]
    for x, y in [(13, 1), (6, 5), (21, 4), (3, 11), (24, 10), (9, 9), (18, 8)]:
        cv.draw(x, y, flower)
    # The pot: dark grey rim, light grey body narrowing to the foot.
    cv.rect(7, 21, 24, 23, 'd')
    cv.hline(7, 24, 21, 'k')
    cv.hline(7, 24, 24, 'k')
    cv.vline(6, 21, 24, 'k')
    cv.vline(25, 21, 24, 'k')
    for i, y in enumerate(range(25, 31)):
        x0, x1 = 9 + i // 2, 22 - i // 2
        cv.hline(x0, x1, y, 's')
        cv.put(x0 - 1, y, 'k')
        cv.put(x1 + 1, y, 'k')
        cv.put(x0, y, 'w')
        cv.put(x1, y, 'd')
    cv.hline(11, 20, 31, 'k')
    return cv.rows()


def program_picture():
    cv = Canvas(32, 32, 'c')
    # A classical building: dome on a drum, pediment, columns, steps.
    cv.vline(19, 2, 4, 'k')
    cv.rect(18, 4, 21, 4, 'd')
    for y in range(5, 12):
        for x in range(13, 27):
            if (x - 19.5) ** 2 + ((y - 11.5) * 1.05) ** 2 <= 6.3 ** 2:
                cv.put(x, y, 's')
    cv.line(15, 9, 17, 6, 'w')
    cv.line(24, 9, 22, 6, 'd')
    cv.vline(25, 9, 11, 'd')
    cv.rect(14, 11, 25, 13, 's')
    cv.hline(14, 25, 11, 'd')
    for x in range(16, 25, 2):
        cv.vline(x, 12, 13, 'd')
    for y, (x0, x1) in zip(range(14, 18), [(17, 22), (14, 25), (11, 28), (8, 31)]):
        cv.hline(x0, x1, y, 's')
        cv.put(x0, y, 'd')
        cv.put(x0 + 1, y, 'd')
        cv.put(x1, y, 'd')
        cv.put(x1 - 1, y, 'd')
    cv.hline(8, 30, 18, 'd')
    cv.rect(9, 19, 29, 25, 'd')
    for x in range(10, 29, 3):
        cv.rect(x, 19, x + 1, 25, 's')
        cv.put(x, 19, 'w')
    cv.rect(7, 26, 30, 26, 's')
    cv.rect(6, 27, 30, 27, 'w')
    cv.rect(5, 28, 30, 28, 's')
    cv.rect(1, 29, 30, 30, 'd')
    # The torch in front: flame, bowl, stem, foot.
    flame = [
        "...r....",
        "..rr.r..",
        "..rrrr..",
        ".rryrrr.",
        ".ryyyrr.",
        "rryyyyrr",
        "rryyyyyr",
        ".ryyyyr.",
    ]
    cv.draw(3, 6, flame)
    cv.rect(2, 14, 11, 14, 'k')
    cv.rect(2, 15, 11, 15, 's')
    cv.rect(3, 16, 10, 16, 'd')
    cv.rect(4, 17, 9, 17, 'd')
    cv.hline(3, 10, 15, 's')
    cv.put(2, 15, 'k')
    cv.put(11, 15, 'k')
    cv.rect(6, 18, 7, 27, 'k')
    cv.put(6, 18, 'd')
    cv.rect(4, 28, 9, 28, 'k')
    cv.rect(3, 29, 10, 30, 'k')
    # The black frame.
    cv.rect(0, 0, 31, 0, 'k')
    cv.rect(0, 31, 31, 31, 'k')
    cv.rect(0, 0, 0, 31, 'k')
    cv.rect(31, 0, 31, 31, 'k')
    return cv.rows()


def main():
    glyph('helpball.xpm', HELP_BALL)
    glyph('door.xpm', DOOR)
    glyph('opensheet.xpm', OPEN_SHEET)
    glyph('savetodisk.xpm', SAVE_TO_DISK)
    glyph('printer.xpm', PRINTER)
    glyph('editsheet.xpm', EDIT_SHEET)
    for name, rows in [('mainicon.xpm', main_icon()), ('programpicture.xpm', program_picture())]:
        check(rows, 32, 32, name)
        write_xpm(name, rows)


if __name__ == '__main__':
    main()

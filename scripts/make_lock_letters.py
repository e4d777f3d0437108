"""Writes the wordmark of the brand lockup as SVG path data, one closed outline per letter, from
the theme's Archivo SemiBold: the capitals laid out in the band x 136.5 to 376.23 and
y 20.62 to 39.38 of the lockup's view box. Run: /usr/bin/python3 scripts/make_lock_letters.py"""
import os
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = os.path.join(HERE, "..", "app", "theme", "fonts", "Archivo-SemiBold.ttf")
OUT = os.path.join(HERE, "..", "app", "ui", "fx", "ks_lock_letters.h")
WORD = "KESTRAND"
LEFT, RIGHT, TOP, BOTTOM = 136.5, 376.23, 20.62, 39.38


def main():
    font = TTFont(FONT)
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    names = [cmap[ord(c)] for c in WORD]
    # Each letter's ink box in font units.
    boxes = []
    for name in names:
        pen = BoundsPen(glyphs)
        glyphs[name].draw(pen)
        boxes.append(pen.bounds)
    ink_top = max(b[3] for b in boxes)
    ink_bottom = min(b[1] for b in boxes)
    scale = (BOTTOM - TOP) / (ink_top - ink_bottom)
    widths = [(b[2] - b[0]) * scale for b in boxes]
    gap = (RIGHT - LEFT - sum(widths)) / (len(names) - 1)
    if gap <= 0:
        sys.exit("the letters do not fit the band")
    paths = []
    x = LEFT
    for name, box, width in zip(names, boxes, widths):
        pen = SVGPathPen(glyphs, ntos=lambda v: ("%.3f" % v).rstrip("0").rstrip("."))
        # Font units have y up; the view box has y down.
        transform = (scale, 0, 0, -scale, x - box[0] * scale, TOP + ink_top * scale)
        glyphs[name].draw(TransformPen(pen, transform))
        paths.append(pen.getCommands())
        x += width + gap
    with open(OUT, "w") as out:
        out.write("#pragma once\n\n")
        out.write("// Made by scripts/make_lock_letters.py from the theme's Archivo SemiBold: do not edit.\n\n")
        out.write("#include <array>\n\nnamespace app {\n\n")
        out.write("// The wordmark's letters in reading order, as SVG path data in the lockup's view box.\n")
        out.write(f"inline constexpr std::array<const char*, {len(paths)}> ksLockLetters = {{\n")
        for path in paths:
            out.write(f'    "{path}",\n')
        out.write("};\n\n} // namespace app\n")


if __name__ == "__main__":
    main()

"""Turns a Linux console font (PSF 1 or 2, gzipped or not) into a TrueType
font for the web page: every set pixel of a glyph becomes a square of the
outline, so that at a font size of a whole multiple of the glyph height
each pixel falls on whole screen pixels. The em is the glyph height and the
advance the glyph width, with no line gap, so a terminal's cell is exactly
one glyph. Characters map to glyphs through the font's own Unicode table.

usage: psf_to_truetype.py FONT.psf[.gz] OUT.ttf FAMILY"""

import gzip
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512, PSF1_MODEHASTAB = 0x01, 0x02
PSF1_SEPARATOR, PSF1_STARTSEQ = 0xFFFF, 0xFFFE
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR, PSF2_STARTSEQ = 0xFF, 0xFE

UNITS_PER_PIXEL = 64
# The rows below the baseline in an 8x16 VGA cell.
DESCENT_ROWS = 4


class ConsoleFont:
    def __init__(self, width, height, glyphs, characters):
        self.width = width          # pixels
        self.height = height        # pixels
        self.glyphs = glyphs        # each a list of rows, each a list of bools
        self.characters = characters  # code point -> glyph index

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] == b"\x1f\x8b":
            data = gzip.decompress(data)
        if data[:2] == PSF1_MAGIC:
            return ConsoleFont._psf1(data)
        if data[:4] == PSF2_MAGIC:
            return ConsoleFont._psf2(data)
        raise ValueError(f"{path} is not a PSF font")

    @staticmethod
    def _psf1(data):
        mode, height = data[2], data[3]
        count = 512 if mode & PSF1_MODE512 else 256
        glyphs = _bitmaps(data, 4, count, height, 8)
        characters = {}
        if mode & PSF1_MODEHASTAB:
            pos = 4 + count * height
            for glyph in range(count):
                in_sequence = False
                while True:
                    (code,) = struct.unpack_from("<H", data, pos)
                    pos += 2
                    if code == PSF1_SEPARATOR:
                        break
                    if code == PSF1_STARTSEQ:
                        in_sequence = True  # what follows are combining sequences
                    elif not in_sequence:
                        characters.setdefault(code, glyph)
        else:
            characters = {code: code for code in range(count)}
        return ConsoleFont(8, height, glyphs, characters)

    @staticmethod
    def _psf2(data):
        _, _, header_size, flags, count, glyph_bytes, height, width = struct.unpack_from("<8I", data)
        if glyph_bytes != height * ((width + 7) // 8):
            raise ValueError("PSF2 glyph size does not match its width and height")
        glyphs = _bitmaps(data, header_size, count, height, width)
        characters = {}
        if flags & PSF2_HAS_UNICODE_TABLE:
            pos = header_size + count * glyph_bytes
            for glyph in range(count):
                end = data.index(PSF2_SEPARATOR, pos)
                entry = data[pos:end]
                pos = end + 1
                singles = entry.split(bytes([PSF2_STARTSEQ]))[0]
                for character in singles.decode("utf-8"):
                    characters.setdefault(ord(character), glyph)
        else:
            characters = {code: code for code in range(count)}
        return ConsoleFont(width, height, glyphs, characters)


def _bitmaps(data, offset, count, height, width):
    row_bytes = (width + 7) // 8
    glyph_bytes = height * row_bytes
    if offset + count * glyph_bytes > len(data):
        raise ValueError("PSF font is cut short")
    glyphs = []
    for index in range(count):
        start = offset + index * glyph_bytes
        rows = []
        for y in range(height):
            row = int.from_bytes(data[start + y * row_bytes:start + (y + 1) * row_bytes], "big")
            rows.append([bool(row >> (row_bytes * 8 - 1 - x) & 1) for x in range(width)])
        glyphs.append(rows)
    return glyphs


def outline(bitmap, ascent):
    """The glyph's outline: one clockwise rectangle per run of set pixels in
    a row."""
    pen = TTGlyphPen(None)
    for y, row in enumerate(bitmap):
        top = ascent - y * UNITS_PER_PIXEL
        bottom = top - UNITS_PER_PIXEL
        x = 0
        while x < len(row):
            if not row[x]:
                x += 1
                continue
            start = x
            while x < len(row) and row[x]:
                x += 1
            left, right = start * UNITS_PER_PIXEL, x * UNITS_PER_PIXEL
            pen.moveTo((left, bottom))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, bottom))
            pen.closePath()
    return pen.glyph()


def truetype(font, family):
    em = font.height * UNITS_PER_PIXEL
    descent = DESCENT_ROWS * em // 16
    ascent = em - descent
    advance = font.width * UNITS_PER_PIXEL
    names = [".notdef"] + [f"glyph{index}" for index in range(len(font.glyphs))]
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    for index, bitmap in enumerate(font.glyphs):
        glyphs[f"glyph{index}"] = outline(bitmap, ascent)
    builder = FontBuilder(em, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: f"glyph{glyph}" for code, glyph in font.characters.items() if code > 0})
    builder.setupGlyf(glyphs)
    # The left side bearing is where the outline starts, or the rasterizer
    # moves the outline there.
    bearings = {".notdef": 0}
    for index, bitmap in enumerate(font.glyphs):
        columns = [x for row in bitmap for x, on in enumerate(row) if on]
        bearings[f"glyph{index}"] = min(columns, default=0) * UNITS_PER_PIXEL
    builder.setupHorizontalMetrics({name: (advance, bearings[name]) for name in names})
    builder.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)
    builder.setupOS2(sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0,
                     usWinAscent=ascent, usWinDescent=descent, version=4,
                     fsSelection=0x40 | 0x80,  # regular, use the typo metrics
                     fsType=0)  # installable: the console font's licence allows it
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupPost(isFixedPitch=1)
    # No grid-fitting: the outline is already on the pixel grid.
    gasp = newTable("gasp")
    gasp.gaspRange = {0xFFFF: 0}
    builder.font["gasp"] = gasp
    return builder.font


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__.splitlines()[-1])
    truetype(ConsoleFont.read(argv[1]), argv[3]).save(argv[2])


if __name__ == "__main__":
    main(sys.argv)

"""Regenerates the embedded faces in resources/fonts/ from Debian's font packages.

Run by hand (tools/resources/make_fonts.sh), not by the build. Needs the packages
fonts-inter-variable, fonts-dejavu-core, fonts-mplus and python3-fonttools.
The output is the same bytes on every run for the same package versions.
"""

import shutil
import sys
from pathlib import Path

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram
from fontTools.varLib import instancer

INTER = Path("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")
INTER_DISPLAY = Path("/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf")
DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
MPLUS_MONO = Path("/usr/share/fonts/opentype/mplus/MplusCodeLatin50-Medium.otf")

# Fixed time stamps (seconds since 1904-01-01): 2022-10-24, the packages' date.
FIXED_TIMESTAMP = 3749414400


def set_names(font, family, style, postscript):
    """Writes the name records FreeType reads for its family and style names.

    Records 16 and 17 (typographic family and subfamily) carry the family and
    the style; 1 and 2 the four-style-model names; 4 the full name and 6 the
    PostScript name. Only the Windows Unicode English records are kept for them.
    """
    table = font["name"]
    wanted = {
        1: family + " " + style,
        2: "Regular",
        4: family + " " + style,
        6: postscript,
        16: family,
        17: style,
    }
    table.names = [n for n in table.names if n.nameID not in wanted and n.nameID not in (3, 25)]
    for name_id, text in sorted(wanted.items()):
        table.setName(text, name_id, 3, 1, 0x409)
    table.setName(postscript + ";" + font["head"].fontRevision.__format__(".3f"), 3, 3, 1, 0x409)


def drop_hinting_and_layout(font, tables):
    for tag in tables:
        if tag in font:
            del font[tag]
    if "glyf" in font:
        for name in font.getGlyphOrder():
            glyph = font["glyf"][name]
            if hasattr(glyph, "program"):
                glyph.program = ttProgram.Program()
                glyph.program.fromBytecode(b"")


def widen(font, factor):
    """Scales every outline and advance horizontally by the factor."""
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x = round(component.x * factor)
        elif glyph.numberOfContours > 0:
            coordinates = glyph.coordinates
            for i in range(len(coordinates)):
                x, y = coordinates[i]
                coordinates[i] = (round(x * factor), y)
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        advance, lsb = hmtx[name]
        # The left side bearing of an outline is its left edge.
        hmtx[name] = (round(advance * factor), glyph.xMin if hasattr(glyph, "xMin") else round(lsb * factor))
    font["hhea"].advanceWidthMax = max(a for a, _ in hmtx.metrics.values())
    os2 = font["OS/2"]
    os2.usWidthClass = 9
    os2.xAvgCharWidth = round(os2.xAvgCharWidth * factor)


def fix_timestamps(font):
    font["head"].created = FIXED_TIMESTAMP
    font["head"].modified = FIXED_TIMESTAMP


def save(font, path):
    fix_timestamps(font)
    font.recalcTimestamp = False
    font.save(str(path), reorderTables=True)


def main(out_dir):
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)

    # The text face: Inter at SemiBold (wght 600), upright.
    inter = instancer.instantiateVariableFont(TTFont(str(INTER)), {"wght": 600, "slnt": 0})
    for tag in ("STAT", "DSIG"):
        if tag in inter:
            del inter[tag]
    inter["OS/2"].usWeightClass = 600
    set_names(inter, "Inter", "SemiBold", "Inter-SemiBold")
    save(inter, out / "Inter-SemiBold.ttf")

    # The wide display face: Inter Display at ExtraBold (wght 800), upright,
    # widened to 140 %; the framework reads no hinting or layout tables.
    wide = instancer.instantiateVariableFont(TTFont(str(INTER_DISPLAY)), {"wght": 800, "slnt": 0})
    drop_hinting_and_layout(wide, ("STAT", "DSIG", "GPOS", "kern", "fpgm", "prep", "cvt ", "gasp", "hdmx", "LTSH", "VDMX"))
    widen(wide, 1.4)
    wide["OS/2"].usWeightClass = 800
    set_names(wide, "Tessaly Wide", "ExtraBold", "TessalyWide-ExtraBold")
    save(wide, out / "TessalyWide-ExtraBold.ttf")

    # The symbol face and the mono face are the packages' files, unchanged.
    shutil.copyfile(DEJAVU, out / "DejaVuSans.ttf")
    shutil.copyfile(MPLUS_MONO, out / "MplusCodeLatin50-Medium.otf")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/fonts")

"""Makes static instances of the theme's variable fonts: one file per family, weight and width.

A family marked tabular is baked a second time as "<family>Tabular", its digits replaced by the
face's tabular figures (the "tnum" feature, which Qt 6.4 cannot turn on)."""
import glob
import os
import shutil
import sys

from fontTools.merge import Merger
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

# Weights between the named steps carry their number, so that each face of a family has a style
# name of its own (the settings kit asks for 550 and 650).
WEIGHT_NAMES = {400: "Regular", 500: "Medium", 550: "Medium550", 600: "SemiBold", 650: "SemiBold650"}
ARCHIVO_NAMES = {650: "SemiBold"}

# (package prefix, file prefix, axes to try, family name in the theme, weights, width, style names,
#  weights also baked with tabular figures)
FAMILIES = [
    ("fontsource-variable-geist-[0-9]", "geist", "wght", "Geist", [400, 500, 550, 600, 650], None, WEIGHT_NAMES,
     [400, 500, 600]),
    ("fontsource-variable-geist-mono-", "geist-mono", "wght", "GeistMono", [400, 500, 600], None, WEIGHT_NAMES, []),
    ("fontsource-variable-archivo-", "archivo", "standard", "Archivo", [650], 100, ARCHIVO_NAMES, []),
]
SUBSETS = ["latin", "latin-ext"]


def package_dir(work, prefix):
    found = sorted(glob.glob(os.path.join(work, prefix + "*", "package")))
    if not found:
        raise SystemExit(f"no package {prefix} in {work}")
    return found[0]


def rename(font, family, style, weight_class):
    full = f"{family} {style}"
    postscript = f"{family}-{style}".replace(" ", "")
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 2, 3, 4, 6, 16, 17, 25):
            names.removeNames(nameID=record.nameID)
    for name_id, value in ((1, family), (2, style), (3, postscript), (4, full), (6, postscript)):
        names.setName(value, name_id, 3, 1, 0x409)
        names.setName(value, name_id, 1, 0, 0)
    font["OS/2"].usWeightClass = weight_class
    font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0b1100001) | 0b1000000  # regular, not bold
    font["head"].macStyle = 0


def use_tabular_figures(font):
    """Points the digits of the character map at the glyphs that the "tnum" feature substitutes."""
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            if lookup.LookupType != 1:
                continue
            for table in lookup.SubTable:
                mapping.update(table.mapping)
    if not mapping:
        raise SystemExit("the face has no tabular figures")
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for code, glyph in list(table.cmap.items()):
            if glyph in mapping:
                table.cmap[code] = mapping[glyph]


def main():
    work, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for prefix, file_prefix, axes, family, weights, width, names, tabular in FAMILIES:
        package = package_dir(work, prefix)
        shutil.copy(os.path.join(package, "LICENSE"), os.path.join(out, f"{family}-OFL.txt"))
        faces = [(weight, family) for weight in weights] + [(weight, family + "Tabular") for weight in tabular]
        for weight, face_family in faces:
            parts = []
            for subset in SUBSETS:
                source = os.path.join(package, "files", f"{file_prefix}-{subset}-{axes}-normal.woff2")
                font = TTFont(source)
                location = {"wght": weight}
                if width is not None:
                    location["wdth"] = width
                static = instancer.instantiateVariableFont(font, location)
                static.flavor = None
                path = os.path.join(work, f"{family}-{weight}-{subset}.ttf")
                static.save(path)
                parts.append(path)
            merged = Merger().merge(parts)
            if face_family != family:
                use_tabular_figures(merged)
            style = names[weight]
            rename(merged, face_family, style, weight)
            target = os.path.join(out, f"{face_family}-{style}.ttf")
            merged.save(target)
            print(target, os.path.getsize(target))


main()

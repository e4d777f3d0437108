"""Makes static instances of the theme's variable fonts: one file per family, weight and width."""
import glob
import os
import shutil
import sys

from fontTools.merge import Merger
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

WEIGHT_NAMES = {400: "Regular", 500: "Medium", 600: "SemiBold", 650: "SemiBold"}

# (package prefix, file prefix, axes to try, family name in the theme, weights, width)
FAMILIES = [
    ("fontsource-variable-geist-[0-9]", "geist", "wght", "Geist", [400, 500, 600], None),
    ("fontsource-variable-geist-mono-", "geist-mono", "wght", "GeistMono", [400, 500, 600], None),
    ("fontsource-variable-archivo-", "archivo", "standard", "Archivo", [650], 100),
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


def main():
    work, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for prefix, file_prefix, axes, family, weights, width in FAMILIES:
        package = package_dir(work, prefix)
        shutil.copy(os.path.join(package, "LICENSE"), os.path.join(out, f"{family}-OFL.txt"))
        for weight in weights:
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
            style = WEIGHT_NAMES[weight]
            rename(merged, family, style, weight)
            target = os.path.join(out, f"{family}-{style}.ttf")
            merged.save(target)
            print(target, os.path.getsize(target))


main()

#!/usr/bin/env python3
"""Packs a folder of Milkdrop presets into the archive the program ships.

Every ".milk" file goes under its own relative path, every texture picture flat into
"textures/". The archive is a tar compressed with XZ, the same bytes for the same folder.

    pack_milkdrop_presets.py <presets folder> <output .tar.xz>
"""
import io
import lzma
import os
import sys
import tarfile

TEXTURES = (".jpg", ".jpeg", ".png", ".bmp", ".tga", ".dds")


def members(folder):
    presets, textures = [], {}
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            lower = name.lower()
            if lower.endswith(".milk"):
                presets.append((os.path.relpath(path, folder).replace(os.sep, "/"), path))
            elif lower.endswith(TEXTURES):
                textures.setdefault("textures/" + name, path)
    return presets + sorted(textures.items())


def main():
    folder, output = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.dirname(output), exist_ok=True)
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name, path in members(folder):
            with open(path, "rb") as source:
                data = source.read()
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = 0o644
            info.mtime = 0
            archive.addfile(info, io.BytesIO(data))
    packed = lzma.compress(buffer.getvalue(), format=lzma.FORMAT_XZ, preset=6)
    with open(output + ".tmp", "wb") as target:
        target.write(packed)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()

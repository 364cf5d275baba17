"""Cuts the program's own Song face out of Noto Serif CJK SC Bold.

The screens' captions, prompts and built-in page names are drawn in a Song
face. The system's faces cover all of Chinese, and drawing a few captions
from one maps megabytes of it; this face holds only the characters of the
given source files, so the captions cost some tens of kilobytes and look the
same on every machine. Other text falls back to the system's Song face.

The SIL Open Font License lets a subset travel with the program under a new
name; the font keeps its copyright and licence records.

    song_face.py FONT_COLLECTION FACE_NAME FAMILY OUTPUT SOURCE...
"""

import sys

from fontTools import subset
from fontTools.ttLib import TTCollection


def face_named(collection_path, name):
    for face in TTCollection(collection_path).fonts:
        if face["name"].getDebugName(1) == name:
            return face
    sys.exit(f"{collection_path} has no face named {name}")


def characters(paths):
    text = "".join(open(p, encoding="utf-8").read() for p in paths)
    return {ord(c) for c in text if c.isprintable()}


def rename(font, family):
    postscript = family.replace(" ", "") + "-Bold"
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID in (3, 4):
            record.string = family + " Bold"
        elif record.nameID == 6:
            record.string = postscript
        elif record.nameID == 17:
            record.string = "Bold"
    if "CFF " in font:
        font["CFF "].cff.fontNames = [postscript]


def main():
    collection, face_name, family, output, *sources = sys.argv[1:]
    font = face_named(collection, face_name)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=characters(sources))
    subsetter.subset(font)
    rename(font, family)
    font.save(output)


if __name__ == "__main__":
    main()

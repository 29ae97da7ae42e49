#!/usr/bin/python3
"""The scipy peer of the race: reads a picture with Pillow, labels the
4-connected regions of non-black pixels with scipy.ndimage.label, paints each
region in a colour of a table and the black pixels black, saves the PNG and
prints the count.

    /usr/bin/python3 scipy_count.py INPUT OUTPUT.png

Prints "INPUT<TAB>N" like halvora-count.
"""
import sys

import numpy as np
from PIL import Image
from scipy import ndimage


def main():
    if len(sys.argv) != 3:
        print("usage: scipy_count.py INPUT OUTPUT.png", file=sys.stderr)
        return 2
    source, target = sys.argv[1], sys.argv[2]
    with Image.open(source) as picture:
        pixels = np.asarray(picture.convert("RGB"))
    mask = pixels.any(axis=2)
    del pixels
    labels, count = ndimage.label(mask)  # default structure: 4-connectivity
    del mask
    table = np.random.default_rng(12345).integers(0, 255, size=(count + 1, 3), dtype=np.uint8)
    table[0] = 0
    coloured = table[labels]
    del labels
    Image.fromarray(coloured, "RGB").save(target, compress_level=1)
    print(f"{source}\t{count}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

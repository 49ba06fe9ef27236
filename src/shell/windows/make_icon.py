"""Makes the program's icon from the page's logo: one .ico holding the
sizes Windows asks for (16, 24 and 32 px in the notification area and
lists, 48 px in Explorer's icons, 256 px in its large views).

Usage: make_icon.py LOGO.png OUTPUT.ico
"""

import sys

from PIL import Image

SIZES = [16, 24, 32, 48, 256]


def main(logo, output):
    image = Image.open(logo).convert("RGBA")
    # The .ico writer leaves out sizes larger than its image.
    largest = image.resize((max(SIZES), max(SIZES)), Image.LANCZOS)
    largest.save(output, format="ICO", sizes=[(s, s) for s in SIZES])


if __name__ == "__main__":
    main(*sys.argv[1:])

#!/usr/bin/env python3
"""`cmake --install` of a build into a scratch prefix: the command, its content, and the
desktop entry, metainfo and icon named by the application id, which agree with each other.

    install_test.py BUILD_DIR APP_ID
"""

import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib


def fail(message):
    print("install_test: " + message, file=sys.stderr)
    sys.exit(1)


def png_facts(path):
    """Width, height, colour type and the alpha of the top left pixel of a PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    rows = zlib.decompress(idat)
    # Every filter leaves the first pixel of the first row as it is.
    corner_alpha = rows[4] if colour == 6 and depth == 8 else None
    return width, height, colour, corner_alpha


def main():
    build, app_id = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as prefix:
        result = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                                capture_output=True, text=True)
        if result.returncode != 0:
            fail("cmake --install failed:\n" + result.stderr)
        share = os.path.join(prefix, "share")
        expected = [
            os.path.join(prefix, "bin", "taxi"),
            os.path.join(share, "taxi-town", "content", "scenes.json"),
            os.path.join(share, "taxi-town", "content", "settings.plist"),
            os.path.join(share, "taxi-town", "content", "rating.plist"),
            os.path.join(share, "applications", app_id + ".desktop"),
            os.path.join(share, "metainfo", app_id + ".metainfo.xml"),
            os.path.join(share, "icons", "hicolor", "256x256", "apps", app_id + ".png"),
            os.path.join(prefix, "bin", "taxi-window"),
        ]
        for path in expected:
            if not os.path.isfile(path):
                fail("not installed: " + os.path.relpath(path, prefix))

        entry = {}
        with open(expected[4]) as f:
            lines = f.read().splitlines()
        if lines[0] != "[Desktop Entry]":
            fail("the desktop entry does not begin with [Desktop Entry]")
        for line in lines[1:]:
            if "=" in line:
                key, value = line.split("=", 1)
                entry[key] = value
        for key, value in (("Type", "Application"), ("Icon", app_id), ("Exec", "taxi play"),
                           ("Terminal", "false")):
            if entry.get(key) != value:
                fail("desktop entry %s is %r, not %r" % (key, entry.get(key), value))
        if "Game;" not in entry.get("Categories", ""):
            fail("the desktop entry is not in the Game category")

        meta = ET.parse(expected[5]).getroot()
        if meta.findtext("id") != app_id:
            fail("metainfo id is %r" % meta.findtext("id"))
        if meta.findtext("launchable") != app_id + ".desktop":
            fail("metainfo launches %r" % meta.findtext("launchable"))

        width, height, colour, corner = png_facts(expected[6])
        if (width, height) != (256, 256):
            fail("the icon is %dx%d, not 256x256" % (width, height))
        if colour != 6 or corner != 0:
            fail("the icon has no transparent corners")

        # The installed command plays the installed content.
        sim = subprocess.run([expected[0], "sim", "--frames", "200"], capture_output=True,
                             text=True, timeout=60)
        if sim.returncode != 0 or '"fetched"' not in sim.stdout:
            fail("the installed taxi sim did not run the installed content:\n" + sim.stderr)
        # What opens a window goes to the installed window program beside the command.
        usage = subprocess.run([expected[0], "--help"], capture_output=True, text=True,
                               timeout=60)
        if usage.returncode != 0 or "--renderer" not in usage.stdout:
            fail("the installed taxi --help did not reach taxi-window:\n" + usage.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

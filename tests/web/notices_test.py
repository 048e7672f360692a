"""The web page and the portal's zip carry the licence notices of the code
the compiler links into qx.js and qx.wasm, beside the page's files."""

import glob
import os
import unittest
import zipfile

NOTICES = "THIRD-PARTY-NOTICES.txt"
SOURCE = os.path.join(os.path.dirname(__file__), "..", "..", "share", "notices", "web.txt")

# The C library's own copyright file, as the compiler ships it.
MUSL_COPYRIGHT = "/usr/share/emscripten/system/lib/libc/musl/COPYRIGHT"

# What the notices must hold besides: each component's name, the compiler's
# copyright line and the licence the LLVM libraries come under.
REQUIRED = [
    "emscripten",
    "2010-2022  The Emscripten Authors",
    "musl",
    "compiler-rt",
    "libc++",
    "libc++abi",
    "LLVM Exceptions",
    "Apache License",
    "Version 2.0, January 2004",
]


class Notices(unittest.TestCase):
    def setUp(self):
        self.page = os.environ.get("QX_WEB_PAGE", "")
        with open(SOURCE, encoding="utf-8") as source:
            self.expected = source.read()

    def test_the_notices_name_every_component(self):
        for text in REQUIRED:
            self.assertIn(text, self.expected)
        # The C library's notice as the compiler at hand ships it, whole.
        with open(MUSL_COPYRIGHT, encoding="utf-8") as musl:
            self.assertIn(musl.read().strip(), self.expected)

    def test_the_page_and_the_zip_carry_the_notices(self):
        with open(os.path.join(self.page, NOTICES), encoding="utf-8") as beside:
            self.assertEqual(beside.read(), self.expected, "beside the page")
        zips = glob.glob(os.path.join(self.page, "qx-*-web.zip"))
        self.assertEqual(len(zips), 1, zips)
        with zipfile.ZipFile(zips[0]) as portal:
            self.assertEqual(portal.read(NOTICES).decode("utf-8"), self.expected, "in the zip")


if __name__ == "__main__":
    unittest.main()

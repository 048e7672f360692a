"""The web page and the portal's zip carry the licence notices of the code
the compiler links into qx.js and qx.wasm, beside the page's files, and its
bill of materials (qx.spdx.json), both as share/notices/web.json gives them;
the bill names every library the link took and no other."""

import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import spdx  # noqa: E402 (beside the tests' other support)

NOTICES = "THIRD-PARTY-NOTICES.txt"
BILL = "qx.spdx.json"
FACTS = os.path.join(ROOT, "share", "notices", "web.json")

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

# An archive member the linker took, as its trace names it.
MEMBER = re.compile(r"^(\S+\.a)\([^)]+\)$")


def project_version():
    with open(os.path.join(ROOT, "cmake", "project.env"), encoding="utf-8") as facts:
        return next(line.split('"')[1] for line in facts if line.startswith("QX_VERSION="))


class Notices(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # What the facts give today, with the packages installed now.
        cls.page = os.environ.get("QX_WEB_PAGE", "")
        cls.made = tempfile.mkdtemp(prefix="qx-notices-")
        epoch = subprocess.run(["bash", "-c", 'source "$0/scripts/lib.sh" && qx_build_date', ROOT],
                               capture_output=True, text=True, check=True).stdout.strip()
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "cmake", "notices.py"), FACTS,
                        os.path.join(cls.made, NOTICES), os.path.join(cls.made, BILL),
                        f"--version={project_version()}", f"--licence={os.path.join(ROOT, 'LICENSE')}"],
                       env=dict(os.environ, SOURCE_DATE_EPOCH=epoch), check=True)
        with open(os.path.join(cls.made, NOTICES), encoding="utf-8") as source:
            cls.expected = source.read()
        with open(os.path.join(cls.made, BILL), encoding="utf-8") as source:
            cls.expected_bill = source.read()

    @classmethod
    def tearDownClass(cls):
        for name in (NOTICES, BILL):
            os.remove(os.path.join(cls.made, name))
        os.rmdir(cls.made)

    def test_the_notices_name_every_component(self):
        for text in REQUIRED:
            self.assertIn(text, self.expected)
        # The C library's notice as the compiler at hand ships it, whole.
        with open(MUSL_COPYRIGHT, encoding="utf-8") as musl:
            self.assertIn(musl.read().strip(), self.expected)

    def test_the_page_and_the_zip_carry_the_notices_and_the_bill(self):
        zips = glob.glob(os.path.join(self.page, "qx-*-web.zip"))
        self.assertEqual(len(zips), 1, zips)
        for name, expected in ((NOTICES, self.expected), (BILL, self.expected_bill)):
            with open(os.path.join(self.page, name), encoding="utf-8") as beside:
                self.assertEqual(beside.read(), expected, f"{name} beside the page")
            with zipfile.ZipFile(zips[0]) as portal:
                self.assertEqual(portal.read(name).decode("utf-8"), expected, f"{name} in the zip")

    def test_the_bill_names_what_the_link_took_and_nothing_else(self):
        build = os.environ.get("QX_WEB_BUILD", os.path.join(self.page, "..", "web-build"))
        with open(os.path.join(build, "qx-link.txt"), encoding="utf-8") as trace:
            archives = {match.group(1) for match in (MEMBER.match(line.strip()) for line in trace)
                        if match and not os.path.basename(match.group(1)).startswith("libqx")}
        linked = {}
        for archive in archives:
            package = spdx.owning_package(os.path.realpath(archive))
            self.assertIsNotNone(package, f"no package ships {archive}")
            versions = spdx.installed_version(package)
            self.assertEqual(len(versions), 1, versions)
            linked[os.path.basename(archive)] = (package, versions.pop())
        self.assertIn("libc-optz.a", linked, "the trace names no C library: is it the link's?")
        with open(os.path.join(self.page, BILL), encoding="utf-8") as bill:
            document = json.load(bill)
        problems = spdx.structure_problems(document, project_version()) + spdx.link_problems(document, linked)
        self.assertEqual(problems, [], f"against the libraries linked: {sorted(linked)}")


if __name__ == "__main__":
    unittest.main()

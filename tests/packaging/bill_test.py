"""The .deb's SPDX bill of materials, usr/share/doc/qx/qx.spdx.json: an
SPDX 2.3 document of the package at its version, naming exactly the packages
of the shared libraries the installed binary needs (its ELF NEEDED entries,
each library found as the dynamic loader finds it and mapped to the package
dpkg says ships it), each at the least version the package's Depends asks
for; and faults planted in a copy of the document each found.

  bill_test.py DEB"""

import copy
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import spdx  # noqa: E402 (beside the tests' other support)

BILL = "usr/share/doc/qx/qx.spdx.json"
GAME = "usr/games/qx"
DEB = os.environ.get("QX_DEB", "")


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def shipping_package(path):
    """The package that ships PATH, looked up as dpkg recorded it: through
    the merged-/usr alias either way, or where a link leads."""
    candidates = [path, path[len("/usr"):] if path.startswith("/usr/") else "/usr" + path, os.path.realpath(path)]
    for candidate in candidates:
        package = spdx.owning_package(candidate)
        if package:
            return package
    return None


def linked_packages(game):
    """{shared library the binary needs: the package shipping it}."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", run("readelf", "--dynamic", game))
    found = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", game), re.MULTILINE))
    linked = {}
    for library in needed:
        if library not in found:
            raise AssertionError(f"the dynamic loader finds no {library}")
        linked[library] = shipping_package(found[library])
        if linked[library] is None:
            raise AssertionError(f"no package ships {found[library]} ({library})")
    return linked


def without(role):
    """Plants a bill that leaves out the package of ROLE and its link."""
    def plant(document, names):
        spdx_id = next(p["SPDXID"] for p in document["packages"] if p["name"] == names[role])
        document["packages"] = [p for p in document["packages"] if p["SPDXID"] != spdx_id]
        document["relationships"] = [r for r in document["relationships"] if r["relatedSpdxElement"] != spdx_id]
    return plant


def with_unlinked(document, names):
    """Plants a bill naming a package, linked, that the game does not link."""
    extra = copy.deepcopy(next(p for p in document["packages"] if p["name"] == names["unversioned"]))
    extra.update(SPDXID="SPDXRef-Package-libxext6", name="libxext6")
    reference = extra["externalRefs"][0]
    reference["referenceLocator"] = re.sub(r"debian/[^?]+", "debian/libxext6", reference["referenceLocator"])
    document["packages"].append(extra)
    document["relationships"].append({"spdxElementId": spdx.ROOT, "relationshipType": "DYNAMIC_LINK",
                                      "relatedSpdxElement": extra["SPDXID"]})


def changed(role, **fields):
    """Plants a bill whose package of ROLE has FIELDS changed (None removes)."""
    def plant(document, names):
        package = next(p for p in document["packages"] if p["name"] == names[role])
        for field, value in fields.items():
            if value is None:
                package.pop(field, None)
            else:
                package[field] = value
    return plant


def statically_linked(document, _):
    for relationship in document["relationships"]:
        relationship["relationshipType"] = relationship["relationshipType"].replace("DYNAMIC_LINK", "STATIC_LINK")


def exact_purl(document, names):
    package = next(p for p in document["packages"] if p["name"] == names["versioned"])
    reference = package["externalRefs"][0]
    reference["referenceLocator"] = reference["referenceLocator"].replace("?", "@" + package["versionInfo"] + "?")


# Each fault planted in a copy of the bill, and what the checks must say of
# it. The C library's package is one the Depends name at a least version;
# "unversioned" is one they name with none.
FAULTS = [
    ("the C library's package left out", without("versioned"), "libc.so.6 is linked, from libc6"),
    ("another linked library's package left out", without("unversioned"), "is linked, from {unversioned}"),
    ("a package named that nothing linked is from", with_unlinked,
     "libxext6 is in the bill, and no library the game links is from it"),
    ("another version than the Depends ask for", changed("versioned", versionInfo="999"),
     "libc6 is named at 999, and the Depends ask for libc6 (>= {least})"),
    ("no version where the Depends ask for one", changed("versioned", versionInfo=None), "libc6 is named at None"),
    ("a version where the Depends ask for none", changed("unversioned", versionInfo="1.0"),
     "{unversioned} is named at 1.0, and the Depends ask for any version"),
    ("a least version not said to be one", changed("versioned", comment="Linked dynamically."),
     "does not say that {least} is the least version"),
    ("the libraries linked statically", statically_linked, "the game has no DYNAMIC_LINK to"),
    ("an exact version in a purl", exact_purl, "libc6 names no Debian package"),
    ("another version of the game", changed("game", versionInfo="0.9-1"), "Qx is version '0.9-1'"),
]


class Bill(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.TemporaryDirectory(prefix="qx-bill-")
        run("dpkg-deb", "--extract", DEB, cls.root.name)
        with open(os.path.join(cls.root.name, BILL), encoding="utf-8") as bill:
            cls.document = json.load(bill)
        cls.version = run("dpkg-deb", "--field", DEB, "Version").strip()
        cls.architecture = run("dpkg-deb", "--field", DEB, "Architecture").strip()
        cls.depends = run("dpkg-deb", "--field", DEB, "Depends").strip()
        cls.linked = linked_packages(os.path.join(cls.root.name, GAME))

    @classmethod
    def tearDownClass(cls):
        cls.root.cleanup()

    def problems(self, document):
        return (spdx.structure_problems(document, self.version, link="DYNAMIC_LINK")
                + spdx.dynamic_link_problems(document, self.linked, self.depends))

    def test_the_bill_describes_the_package(self):
        self.assertEqual(spdx.structure_problems(self.document, self.version, link="DYNAMIC_LINK"), [])
        self.assertEqual(self.document["name"], f"qx_{self.version}_{self.architecture}")
        for package in self.document["packages"][1:]:
            self.assertEqual(spdx.debian_origin(package)[2], self.architecture, package["name"])
            self.assertEqual(package["licenseConcluded"], "NOASSERTION", package["name"])

    def test_the_bill_names_the_package_of_every_library_linked_and_no_other(self):
        # The toolkit, GLU, OpenGL and the C library at least: the binary the
        # test reads is the game's.
        for library in ("libglut.so.", "libGLU.so.", "libOpenGL.so.", "libc.so."):
            self.assertTrue(any(linked.startswith(library) for linked in self.linked), (library, self.linked))
        self.assertEqual(spdx.dynamic_link_problems(self.document, self.linked, self.depends), [],
                         f"the libraries linked: {self.linked}; Depends: {self.depends}")

    def test_each_planted_fault_is_found(self):
        self.assertEqual(self.problems(self.document), [])
        asked = {clause[0][0]: clause[0][2] for clause in spdx.depends_clauses(self.depends)}
        unversioned = sorted(name for name, least in asked.items() if least is None and name in self.linked.values())
        self.assertTrue(unversioned, f"the Depends name every package at a version: {self.depends}")
        names = {"game": "Qx", "versioned": "libc6", "least": asked["libc6"], "unversioned": unversioned[0]}
        for fault, plant, expected in FAULTS:
            with self.subTest(fault):
                document = copy.deepcopy(self.document)
                plant(document, names)
                problems = self.problems(document)
                expected = expected.format(**names)
                self.assertTrue(any(expected in problem for problem in problems), f"{expected!r} not in {problems}")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        DEB = sys.argv.pop(1)
    unittest.main()

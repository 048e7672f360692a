"""The resources qx.exe carries, read back from the built executable with
icoutils' wrestool and the toolchain's windres, as Explorer and Windows read
them: the icon the toolkit gives its window class, the version information
and the application manifest.

    resources_test.py WINDRES EXE ICO VERSION ICON_SIZE... [-- unittest options]
"""

import re
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

WINDRES = EXE = ICO = VERSION = None
ICON_SIZES = []

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# The operating systems the manifest names, by the ids Windows gives them.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def wrestool(*args):
    return subprocess.run(["wrestool", *args, EXE], check=True, capture_output=True).stdout


def icon_images(ico):
    """(width, height, data) of each image of an .ico file; 0 means 256."""
    reserved, kind, count = struct.unpack_from("<HHH", ico, 0)
    assert (reserved, kind) == (0, 1), "not an icon file"
    images = []
    for i in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append((width or 256, height or 256, ico[offset:offset + size]))
    return images


class Icon(unittest.TestCase):
    def test_the_group_is_named_for_the_toolkit_and_holds_every_size(self):
        listing = wrestool("--list").decode()
        self.assertRegex(listing, r"--type=14 --name='GLUT_ICON'", "no icon group named GLUT_ICON")
        ico = wrestool("--extract", "--type=group_icon", "--name=GLUT_ICON")
        images = icon_images(ico)
        self.assertEqual([(w, h) for w, h, _ in images], [(s, s) for s in ICON_SIZES])
        for width, _, data in images:
            if width == 256:
                self.assertTrue(data.startswith(PNG_SIGNATURE), "the 256 px image is not stored as PNG")
            else:
                header_size, bmp_width, bmp_height, _, bits = struct.unpack_from("<IiiHH", data, 0)
                self.assertEqual((header_size, bmp_width, bmp_height, bits), (40, width, 2 * width, 32),
                                 f"the {width} px image is not a 32-bit bitmap")

    def test_it_is_the_committed_icon(self):
        ico = wrestool("--extract", "--type=group_icon", "--name=GLUT_ICON")
        with open(ICO, "rb") as committed:
            expected = icon_images(committed.read())
        self.assertEqual(icon_images(ico), expected)


class Version(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rc = subprocess.run([WINDRES, "--input", EXE, "--output-format", "rc"], check=True,
                                capture_output=True, text=True).stdout

    def value(self, name):
        found = re.search(r'VALUE "%s", "([^"]*)"' % name, self.rc)
        self.assertIsNotNone(found, f"no {name}")
        return found.group(1)

    def test_the_numbers_are_the_projects_version(self):
        quad = (VERSION.split(".") + ["0"] * 4)[:4]
        self.assertRegex(self.rc, r"FILEVERSION %s\n" % ", ".join(quad))
        self.assertRegex(self.rc, r"PRODUCTVERSION %s\n" % ", ".join(quad))
        self.assertEqual(self.value("FileVersion"), ".".join(quad))
        self.assertEqual(self.value("ProductVersion"), VERSION)

    def test_the_strings_name_the_game_and_its_licence(self):
        self.assertEqual(self.value("ProductName"), "Qx")
        self.assertEqual(self.value("OriginalFilename"), "qx.exe")
        self.assertIn("game", self.value("FileDescription"))
        self.assertRegex(self.value("LegalCopyright"), r"^Copyright .*MIT License$")
        self.assertRegex(self.rc, r"VALUE \"Translation\", 0x409, 1200")


class Manifest(unittest.TestCase):
    NS = {
        "v1": "urn:schemas-microsoft-com:asm.v1",
        "v3": "urn:schemas-microsoft-com:asm.v3",
        "compat": "urn:schemas-microsoft-com:compatibility.v1",
        "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
        "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
    }

    @classmethod
    def setUpClass(cls):
        cls.text = wrestool("--extract", "--raw", "--type=24", "--name=1")
        cls.root = ElementTree.fromstring(cls.text)

    def find(self, path):
        found = self.root.findall(path, self.NS)
        self.assertTrue(found, f"no {path}")
        return found

    def test_it_runs_as_the_user_who_starts_it(self):
        (level,) = self.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel")
        self.assertEqual(level.get("level"), "asInvoker")
        self.assertEqual(level.get("uiAccess"), "false")

    def test_it_names_windows_7_to_11(self):
        ids = {os.get("Id") for os in self.find("compat:compatibility/compat:application/compat:supportedOS")}
        self.assertEqual(ids, set(SUPPORTED_OS), "supported: " + ", ".join(SUPPORTED_OS.get(i, i) for i in ids))

    def test_its_message_box_is_themed(self):
        identities = self.find("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity")
        controls = [i for i in identities if i.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual(len(controls), 1)
        self.assertEqual(controls[0].get("version"), "6.0.0.0")
        self.assertEqual(controls[0].get("publicKeyToken"), "6595b64144ccf1df")

    def test_it_is_aware_of_each_monitors_density(self):
        (awareness,) = self.find("v3:application/v3:windowsSettings/ws2016:dpiAwareness")
        self.assertEqual([a.strip() for a in awareness.text.split(",")], ["PerMonitorV2", "PerMonitor"])
        (aware,) = self.find("v3:application/v3:windowsSettings/ws2005:dpiAware")
        self.assertEqual(aware.text.strip(), "true/pm")


if __name__ == "__main__":
    args = sys.argv[1:]
    split = args.index("--") if "--" in args else len(args)
    WINDRES, EXE, ICO, VERSION, *sizes = args[:split]
    ICON_SIZES = [int(s) for s in sizes]
    unittest.main(argv=[sys.argv[0], *args[split + 1:]], verbosity=2)

"""Sites that serve the page as hosts and portals do: under a folder below
the site's root, with the headers a test chooses (a security policy, CORS),
by the tests' one server, which lists what was asked for; and the page's
folder copied, or the portal's zip unpacked, for a test to change: the one
way a test serves a changed page."""

import os
import shutil
import tempfile
import zipfile

from harness import Server, page_dir


def zip_path():
    return [os.path.join(page_dir(), name) for name in os.listdir(page_dir()) if name.endswith("-web.zip")][0]


def site_folder(test, below=""):
    """A folder of the test's own holding the page's files (not the zip),
    under `below` (such as "games/qx"); returns the site's root and the
    page's folder."""
    root = tempfile.mkdtemp(prefix="qx-site-")
    test.addCleanup(shutil.rmtree, root)
    folder = os.path.join(root, below)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(page_dir()):
        if not name.endswith(".zip"):
            shutil.copy(os.path.join(page_dir(), name), folder)
    return root, folder


def portal_folder(test, below=""):
    """The portal's zip unpacked in a folder of the test's own, under
    `below`; returns the site's root and the game's folder."""
    root = tempfile.mkdtemp(prefix="qx-portal-")
    test.addCleanup(shutil.rmtree, root)
    folder = os.path.join(root, below)
    os.makedirs(folder, exist_ok=True)
    with zipfile.ZipFile(zip_path()) as portal:
        portal.extractall(folder)
    return root, folder


def host(test, folder, headers=None):
    """Serves `folder` for the test, with `headers(path)` added to each
    answer, until the test ends."""
    served = Server(folder, headers=headers)
    test.addCleanup(served.close)
    return served


def changed_copy(test, change):
    """The page's files in a folder of the test's own, changed by
    `change(folder)`, and served until the test ends."""
    _, folder = site_folder(test)
    change(folder)
    return host(test, folder)

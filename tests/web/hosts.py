"""Sites that serve the page as hosts and portals do: under a folder below
the site's root, with the headers a test chooses (a security policy, CORS),
keeping a list of what was asked for; and the page's folder copied, or the
portal's zip unpacked, for a test to change."""

import functools
import http.server
import os
import shutil
import tempfile
import threading
import zipfile

from harness import page_dir


class Host:
    """Serves `folder` on 127.0.0.1 on a free port until closed. `headers`,
    a function of the path asked for, gives the headers added to each
    answer. `requests` lists each request as (method, path, headers)."""

    def __init__(self, folder, headers=None):
        self.requests = []
        self.headers = headers or (lambda path: {})
        host = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                for name, value in host.headers(self.path).items():
                    self.send_header(name, value)
                super().end_headers()

            def send_head(self):
                host.requests.append((self.command, self.path.split("?")[0], dict(self.headers)))
                return super().send_head()

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()
        self.origin = "http://127.0.0.1:%d" % self._httpd.server_address[1]

    def asked_for(self, path):
        """The requests for `path`, the worker's for its cache set aside (it
        asks past the browser's cache)."""
        return [request for request in self.requests
                if request[1] == path and "no-cache" not in request[2].get("Cache-Control", "")]

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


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
    served = Host(folder, headers)
    test.addCleanup(served.close)
    return served

#!/usr/bin/env python3
"""The notices hold what the link put into qx.exe.

Reads the linker's map of qx.exe for every object taken from a static
library, and for each:
  - an object of the toolkit (built here from freeglut's source package):
    the copyright lines of its source file, and its licence's text (from the
    line that starts it, "Permission ..." or "Redistribution ...", to the
    end of the comment), must be in the notices, words and punctuation as
    they are, lines wrapped anywhere;
  - an object of a library of the toolchain (no source here): the Debian
    package that ships the library must be named in the notices, whose
    copyright file they reproduce, and GCC's run-time libraries need the
    GCC Runtime Library Exception.

With the bill of materials (qx.spdx.json) too: its structure, and that every
library linked is a component's, named by the Debian package it came from at
the version installed (the toolkit's by its source package, at the version
it was built from), and that every component is linked.

  linked_notices.py MAP TOOLKIT_SOURCE NOTICES [SPDX]   checks;
  linked_notices.py MAP TOOLKIT_SOURCE                  prints what the
                                                        toolkit's linked
                                                        files require.
"""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import spdx  # noqa: E402 (beside the tests' other support)

MEMBER = re.compile(r"^(\S+\.a)\(([^)]+)\)\s*$")
COPYRIGHT = re.compile(r"^(portions\s+)?copyright\b.*[0-9]{4}", re.IGNORECASE)
LICENCE_START = re.compile(r"^(Permission (is hereby granted|to use)|Redistribution and use)")


def words(text):
    return " ".join(text.split())


def linked_members(map_file):
    """(archive, member) of every archive member the link took."""
    members = set()
    with open(map_file, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("Discarded input sections") or line.startswith("Memory Configuration"):
                break
            match = MEMBER.match(line.strip())
            if match:
                members.add((os.path.normpath(match.group(1)), match.group(2)))
    return members


def stripped(line):
    """A comment's line without its markers."""
    line = line.strip()
    line = re.sub(r"^(/\*+|\*+/?|//)\s?", "", line)
    line = re.sub(r"\s*\*+/$", "", line)
    return line.strip()


def source_notices(path):
    """The copyright lines and the licence texts of a source file's comments."""
    copyrights, licences = [], []
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    for comment in re.findall(r"/\*.*?\*/", text, re.DOTALL):
        lines = [stripped(line) for line in comment.splitlines()]
        licence = None
        for line in lines:
            if licence is None and LICENCE_START.match(line):
                licence = []
            if licence is not None:
                licence.append(line)
            elif COPYRIGHT.match(line):
                copyrights.append(words(line))
        if licence:
            licences.append(words(" ".join(licence)))
    return copyrights, licences


def sources_by_object(source_dir):
    found = {}
    for folder, _, files in os.walk(source_dir):
        for name in files:
            if name.endswith(".c"):
                found.setdefault(name + ".obj", os.path.join(folder, name))
    return found


def owning_package(path):
    result = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        return None
    return result.stdout.split(":")[0].strip()


def main():
    if len(sys.argv) not in (3, 4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    map_file, source_dir = sys.argv[1], sys.argv[2]
    members = linked_members(map_file)
    if not members:
        print(f"no archive members in {map_file}")
        return 1
    sources = sources_by_object(source_dir)
    toolkit = sorted(m for m in members if os.path.basename(m[0]) == "libglut.a")
    # Toolkit code without a copyright of its own is under the toolkit's
    # COPYING, whose copyright line the notices must hold then.
    with open(os.path.join(source_dir, "COPYING"), encoding="utf-8", errors="replace") as copying:
        default = [words(line) for line in copying if COPYRIGHT.match(line.strip())][:1]
    required = []  # (what, object)
    unknown = []
    for _, member in toolkit:
        source = sources.get(member)
        if source is None:
            unknown.append(member)
            continue
        copyrights, licences = source_notices(source)
        if not copyrights and not licences:
            copyrights = default
        for text in copyrights + licences:
            required.append((text, os.path.relpath(source, source_dir)))
    print(f"{len(members)} archive members linked, {len(toolkit)} of the toolkit's libglut.a")

    if len(sys.argv) == 3:
        seen = set()
        for text, source in required:
            if text not in seen:
                seen.add(text)
                print(f"\n[{source}]\n{text}")
        return 0

    with open(sys.argv[3], encoding="utf-8") as notices_file:
        notices = words(notices_file.read())
    status = 0
    for member in unknown:
        print(f"the toolkit's {member}: no source found")
        status = 1
    missing = {}
    for text, source in required:
        if text not in notices:
            missing.setdefault(text, []).append(source)
    for text, files in missing.items():
        print(f"not in the notices, from {', '.join(sorted(set(files)))}:\n  {text[:200]}")
        status = 1
    if not missing:
        print(f"ok: the {len(set(t for t, _ in required))} copyright lines and licences of the toolkit's "
              f"{len(toolkit)} linked objects")

    # The toolchain's libraries, by the package that ships each.
    # (The game's own libraries, libqx_*, are Qx's.)
    archives = sorted({a for a, _ in members
                       if os.path.basename(a) != "libglut.a" and not os.path.basename(a).startswith("libqx")})
    packages = {}
    for archive in archives:
        package = owning_package(os.path.realpath(archive)) or owning_package(archive)
        if package is None:
            print(f"{archive}: no package ships it, and it is no toolkit library")
            status = 1
            continue
        packages.setdefault(package, []).append(os.path.basename(archive))
    for package, libraries in sorted(packages.items()):
        source = package
        if package.startswith("gcc-mingw-w64") or package.startswith("g++-mingw-w64"):
            source = "gcc-mingw-w64-base"
        if source not in notices:
            print(f"the notices do not hold the copyright file of {source} ({package}: {', '.join(libraries)})")
            status = 1
        else:
            print(f"ok: {package} ({', '.join(libraries)}): the copyright file of {source}")
        if source == "gcc-mingw-w64-base" and "GCC RUNTIME LIBRARY EXCEPTION" not in notices:
            print("the notices lack the GCC Runtime Library Exception")
            status = 1

    if len(sys.argv) == 5:
        status = max(status, check_bill(sys.argv[4], source_dir, archives, packages))
    return status


def check_bill(spdx_file, source_dir, archives, packages):
    """The bill of materials against the libraries linked."""
    with open(spdx_file, encoding="utf-8") as document_file:
        document = json.load(document_file)
    with open(os.path.join(source_dir, "..", "made-by"), encoding="utf-8") as made_by:
        toolkit_version = next(line.split()[1] for line in made_by if line.startswith("freeglut "))
    linked = {"libglut.a": ("freeglut", toolkit_version)}
    for package, names in packages.items():
        versions = spdx.installed_version(package)
        for name in names:
            linked[name] = (package, next(iter(versions)) if len(versions) == 1 else f"one of {sorted(versions)}")
    problems = spdx.structure_problems(document, qx_version()) + spdx.link_problems(document, linked)
    for problem in problems:
        print(f"{os.path.basename(spdx_file)}: {problem}")
    if problems:
        return 1
    print(f"ok: {os.path.basename(spdx_file)} names the {len(document['packages']) - 1} components "
          f"of the {len(archives) + 1} libraries linked, and no other")
    return 0


def qx_version():
    env = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "project.env")
    with open(env, encoding="utf-8") as facts:
        return next(line.split('"')[1] for line in facts if line.startswith("QX_VERSION="))


if __name__ == "__main__":
    sys.exit(main())

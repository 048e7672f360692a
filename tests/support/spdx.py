"""Checks of a download's SPDX 2.3 document (qx.spdx.json), shared by the
Windows and the web tests: its structure, and its components against what
the link took in, so that a component linked but not named, or named but not
linked, fails."""
import fnmatch
import re
import subprocess
import urllib.parse

PURL = re.compile(r"^pkg:deb/debian/([a-z0-9][a-z0-9+.-]+)@([^?]+)\?arch=([a-z0-9-]+)$")
LINKED_FROM = "Linked from: "
ROOT = "SPDXRef-Package-qx"


def structure_problems(document, version):
    """What the document lacks of SPDX 2.3 and of a download's bill."""
    problems = []
    for field, expected in (("spdxVersion", "SPDX-2.3"), ("dataLicense", "CC0-1.0"), ("SPDXID", "SPDXRef-DOCUMENT")):
        if document.get(field) != expected:
            problems.append(f"{field} is {document.get(field)!r}, not {expected!r}")
    if not document.get("name"):
        problems.append("the document has no name")
    namespace = document.get("documentNamespace", "")
    if not re.match(r"^[a-z]+://[^#\s]+$", namespace):
        problems.append(f"documentNamespace {namespace!r} is no URI without a fragment")
    creation = document.get("creationInfo", {})
    if not re.match(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$", creation.get("created", "")):
        problems.append(f"created {creation.get('created')!r} is not a UTC time to the second")
    if not creation.get("creators") or not all(re.match(r"^(Person|Organization|Tool): .+", c)
                                               for c in creation.get("creators", [])):
        problems.append(f"creators {creation.get('creators')!r}")
    packages = document.get("packages", [])
    ids = [p.get("SPDXID") for p in packages]
    if len(set(ids)) != len(ids) or not all(re.match(r"^SPDXRef-[A-Za-z0-9.-]+$", i or "") for i in ids):
        problems.append(f"the packages' SPDXIDs are not unique and well formed: {ids}")
    declared = {info.get("licenseId") for info in document.get("hasExtractedLicensingInfos", [])
                if info.get("extractedText")}
    for package in packages:
        name = package.get("name", package.get("SPDXID"))
        for field in ("SPDXID", "name", "versionInfo", "downloadLocation", "licenseConcluded", "copyrightText"):
            if not package.get(field):
                problems.append(f"{name} has no {field}")
        for reference in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", package.get("licenseConcluded", "")):
            if reference not in declared:
                problems.append(f"{name}'s {reference} is not among hasExtractedLicensingInfos")
        if package.get("SPDXID") == ROOT:
            if package.get("versionInfo") != version:
                problems.append(f"Qx is version {package.get('versionInfo')!r}, not {version!r}")
            continue
        purls = [r for r in package.get("externalRefs", []) if r.get("referenceType") == "purl"
                 and r.get("referenceCategory") == "PACKAGE-MANAGER" and PURL.match(r.get("referenceLocator", ""))]
        if len(purls) != 1 and package.get("downloadLocation") in (None, "NOASSERTION", "NONE"):
            problems.append(f"{name} names no Debian package (a purl pkg:deb/debian/...) nor where it came from")
    if ROOT not in ids:
        problems.append(f"no package {ROOT}, the game")
    relationships = {(r.get("spdxElementId"), r.get("relationshipType"), r.get("relatedSpdxElement"))
                     for r in document.get("relationships", [])}
    if ("SPDXRef-DOCUMENT", "DESCRIBES", ROOT) not in relationships:
        problems.append("the document does not DESCRIBE the game")
    for spdx_id in ids:
        if spdx_id != ROOT and (ROOT, "STATIC_LINK", spdx_id) not in relationships:
            problems.append(f"the game has no STATIC_LINK to {spdx_id}")
    for element, _, related in relationships:
        for end in (element, related):
            if end != "SPDXRef-DOCUMENT" and end not in ids:
                problems.append(f"a relationship names {end}, which is no package of the document")
    return problems


def debian_origin(package):
    """(Debian package, version, architecture) the package's purl names."""
    for reference in package.get("externalRefs", []):
        match = PURL.match(reference.get("referenceLocator", ""))
        if reference.get("referenceType") == "purl" and match:
            return match.group(1), urllib.parse.unquote(match.group(2)), match.group(3)
    return None


def libraries(package):
    comment = package.get("comment", "")
    if not comment.startswith(LINKED_FROM):
        return []
    return [name.strip() for name in comment[len(LINKED_FROM):].split(",")]


def owning_package(path):
    result = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        return None
    return result.stdout.split(":")[0].strip()


def installed_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}\n", package], capture_output=True, text=True,
                            check=False)
    return set(result.stdout.split())


def link_problems(document, linked):
    """linked: {archive name: (Debian package, version)} of every static
    library the link took objects from, besides the game's own. Each must be
    a component's, from that package at that version; each component must be
    linked from one of them."""
    problems = []
    components = [p for p in document.get("packages", []) if p.get("SPDXID") != ROOT]
    used = set()
    for archive, (package_name, version) in sorted(linked.items()):
        owners = [c for c in components if any(fnmatch.fnmatchcase(archive, pattern) for pattern in libraries(c))]
        if not owners:
            problems.append(f"{archive} is linked, and no component of the bill is linked from it")
        for owner in owners:
            used.add(owner["SPDXID"])
            origin = debian_origin(owner)
            if origin is None or origin[0] != package_name:
                problems.append(f"{owner['name']} names {origin and origin[0]}, and {archive} comes from {package_name}")
            elif origin[1] != version or owner.get("versionInfo") != version:
                problems.append(f"{owner['name']} is named at {owner.get('versionInfo')} ({origin[1]}), "
                                f"and {archive} comes from {package_name} {version}")
    for component in components:
        if component["SPDXID"] not in used:
            problems.append(f"{component['name']} is in the bill, and none of {libraries(component)} is linked")
    return problems

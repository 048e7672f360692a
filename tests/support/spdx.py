"""Checks of a download's SPDX 2.3 document (qx.spdx.json), shared by the
Windows, the web and the Debian package's tests: its structure, and its
components against what the link took in (the static libraries of the
Windows and web builds, the shared libraries the Debian package's binary
needs), so that a component linked but not named, or named but not linked,
fails."""
import fnmatch
import re
import subprocess
import urllib.parse

# A Debian package's purl: its name, its version (none for a package named
# by the versions it may have) and its architecture.
PURL = re.compile(r"^pkg:deb/debian/([a-z0-9][a-z0-9+.-]+)(?:@([^?]+))?\?arch=([a-z0-9-]+)$")
# One alternative of a Depends clause: a package and the version relation
# it asks for, if any.
DEPENDS = re.compile(r"^([a-z0-9][a-z0-9+.-]+)(?::[a-z0-9-]+)?(?:\s*\(\s*(<<|<=|=|>=|>>)\s*([^)\s]+)\s*\))?$")
LINKED_FROM = "Linked from: "
ROOT = "SPDXRef-Package-qx"


def structure_problems(document, version, link="STATIC_LINK"):
    """What the document lacks of SPDX 2.3 and of a download's bill, whose
    components the game links as LINK says: STATIC_LINK, each named at the
    version linked; DYNAMIC_LINK, each named by the versions it may have
    (none, or the least one), so by a purl without a version."""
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
        required = ["SPDXID", "name", "downloadLocation", "licenseConcluded", "copyrightText"]
        if link == "STATIC_LINK" or package.get("SPDXID") == ROOT:
            required.append("versionInfo")
        for field in required:
            if not package.get(field):
                problems.append(f"{name} has no {field}")
        for reference in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", package.get("licenseConcluded", "")):
            if reference not in declared:
                problems.append(f"{name}'s {reference} is not among hasExtractedLicensingInfos")
        if package.get("SPDXID") == ROOT:
            if package.get("versionInfo") != version:
                problems.append(f"Qx is version {package.get('versionInfo')!r}, not {version!r}")
            continue
        purls = [PURL.match(r.get("referenceLocator", "")) for r in package.get("externalRefs", [])
                 if r.get("referenceType") == "purl" and r.get("referenceCategory") == "PACKAGE-MANAGER"]
        purls = [match for match in purls if match and (match.group(2) is not None) == (link == "STATIC_LINK")]
        if len(purls) != 1 and package.get("downloadLocation") in (None, "NOASSERTION", "NONE"):
            kind = "pkg:deb/debian/NAME@VERSION" if link == "STATIC_LINK" else "pkg:deb/debian/NAME, with no version"
            problems.append(f"{name} names no Debian package (a purl {kind}) nor where it came from")
    if ROOT not in ids:
        problems.append(f"no package {ROOT}, the game")
    relationships = {(r.get("spdxElementId"), r.get("relationshipType"), r.get("relatedSpdxElement"))
                     for r in document.get("relationships", [])}
    if ("SPDXRef-DOCUMENT", "DESCRIBES", ROOT) not in relationships:
        problems.append("the document does not DESCRIBE the game")
    for spdx_id in ids:
        if spdx_id != ROOT and (ROOT, link, spdx_id) not in relationships:
            problems.append(f"the game has no {link} to {spdx_id}")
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
            version = match.group(2) and urllib.parse.unquote(match.group(2))
            return match.group(1), version, match.group(3)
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


def depends_clauses(field):
    """A Depends field's clauses, each its alternatives as (package,
    relation, version), relation and version None where it names none."""
    clauses = []
    for clause in filter(str.strip, field.split(",")):
        alternatives = [DEPENDS.match(a.strip()) for a in clause.split("|")]
        if not all(alternatives):
            raise ValueError(f"not a dependency: {clause.strip()!r}")
        clauses.append([a.groups() for a in alternatives])
    return clauses


def dynamic_link_problems(document, linked, depends):
    """linked: {shared library the binary needs: the Debian package that
    ships it}; depends: the package's Depends field. Each library's package
    must be a component, and each component a library's package, the first
    of a clause of the Depends and named at the least version it asks for
    (none where it asks for none)."""
    problems = []
    components = {}
    for package in document.get("packages", []):
        if package.get("SPDXID") != ROOT:
            origin = debian_origin(package)
            components[origin[0] if origin else package.get("name")] = package
    for library, package_name in sorted(linked.items()):
        if package_name not in components:
            problems.append(f"{library} is linked, from {package_name}, and the bill names no {package_name}")
    asked = {clause[0][0]: clause[0][1:] for clause in depends_clauses(depends)}
    for name, component in sorted(components.items()):
        if name not in linked.values():
            problems.append(f"{name} is in the bill, and no library the game links is from it")
        if name not in asked:
            problems.append(f"{name} is in the bill, and the package's Depends names it first in no clause")
            continue
        relation, least = asked[name]
        if relation not in (None, ">="):
            problems.append(f"the Depends ask for {name} ({relation} {least}), which is no least version")
        elif component.get("versionInfo") != least:
            problems.append(f"{name} is named at {component.get('versionInfo')}, and the Depends ask for "
                            + (f"{name} (>= {least})" if least else "any version"))
        elif least and "least" not in component.get("comment", ""):
            problems.append(f"{name}'s comment does not say that {least} is the least version accepted")
    return problems

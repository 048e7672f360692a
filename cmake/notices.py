#!/usr/bin/python3
"""Writes a download's licence notices and its SPDX 2.3 bill of materials
from one file of facts (share/notices/PLATFORM.json): the components linked
into the artefact, each with the Debian package it comes from, its licence,
its copyright lines and the static libraries it is linked from, grouped in
the notices' sections, whose texts are files beside the facts.

Each component's version is the one dpkg has installed for this machine's
architecture (or for all): the package's, or the source package's for a
component built here from its source; where the notices' prose names a
version (named_version), it must be that one. The document is dated
SOURCE_DATE_EPOCH and named by its own contents, so the same facts and
packages give the same bytes.

  notices.py FACTS NOTICES_OUT SPDX_OUT --version V --licence LICENSE

The Debian package bundles no other project's code: its binary links shared
libraries, and its document names the packages of those, from the same
shlibs:Depends that dpkg-shlibdeps computed for the package's Depends, each
at the least version the package accepts:

  notices.py --shlibs SUBSTVARS SPDX_OUT --package P --architecture A \
      --version V --licence LICENSE
"""
import argparse
import datetime
import hashlib
import json
import os
import re
import subprocess
import sys
import urllib.parse

RULE = "=" * 76


def words(text):
    return " ".join(text.split())


def package_fields(package):
    """dpkg's facts of the package's instance for this machine's
    architecture, or of architecture all: Version, Architecture,
    source:Package and source:Version."""
    native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                            check=True).stdout.strip()
    fields = ["Architecture", "Version", "source:Package", "source:Version", "db:Status-Abbrev"]
    result = subprocess.run(["dpkg-query", "-W", "-f=" + "\t".join("${%s}" % f for f in fields) + "\n", package],
                            capture_output=True, text=True, check=False)
    for line in result.stdout.splitlines():
        values = dict(zip(fields, line.split("\t")))
        if values["Architecture"] in (native, "all") and values["db:Status-Abbrev"].startswith("ii"):
            return values
    raise SystemExit(f"notices.py: {package} is not installed for {native}")


def notices_text(facts, folder):
    """The notices: a title, what the artefact is, a line on each section's
    components, then each section's text."""
    parts = [facts["title"], "=" * len(facts["title"]), "", *facts["intro"], ""]
    for section in facts["sections"]:
        parts.extend(section["summary"])
    text = "\n".join(parts) + "\n\n"
    for section in facts["sections"]:
        for component in section["components"]:
            named = component.get("named_version")
            if named and not re.search(r"(?<![0-9.])" + re.escape(named) + r"(?![0-9]|\.[0-9])", words(text)):
                raise SystemExit(f"notices.py: the notices' opening does not name {component['name']} {named}")
    bodies = []
    for section in facts["sections"]:
        with open(os.path.join(folder, section["text"]), encoding="utf-8") as body:
            body_text = body.read()
        # A copyright line the bill names is one the notices hold.
        for component in section["components"]:
            for line in component["copyright"]:
                if words(line) not in words(body_text):
                    raise SystemExit(f"notices.py: \"{line}\" of {component['name']} is not in {section['text']}")
        bodies.append("\n".join([RULE, *section["heading"], RULE, "", ""]) + body_text)
    return text + "\n".join(bodies)


def spdx_id(name):
    return "SPDXRef-Package-" + re.sub(r"[^A-Za-z0-9.-]+", "-", name.replace("+", "p")).strip("-")


def purl(package, version, architecture):
    return f"pkg:deb/debian/{package}@{urllib.parse.quote(version, safe='')}?arch={architecture}"


def copyright_text(lines):
    if not lines:
        return "NOASSERTION"
    return "\n".join(line if re.match(r"(portions )?copyright\b", line, re.IGNORECASE) else "Copyright " + line
                     for line in lines)


def root_package(version, licence_file, comment):
    """Qx itself, the package the document describes: MIT, with the
    copyright line of its LICENSE."""
    with open(licence_file, encoding="utf-8") as licence:
        own_copyright = next((line.strip() for line in licence if line.startswith("Copyright ")), "NOASSERTION")
    return {
        "SPDXID": "SPDXRef-Package-qx",
        "name": "Qx",
        "versionInfo": version,
        "supplier": "Organization: The Qx developers",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "licenseConcluded": "MIT",
        "licenseDeclared": "MIT",
        "copyrightText": own_copyright,
        "primaryPackagePurpose": "APPLICATION",
        "comment": comment,
    }


def finished_document(name, root, packages, link, epoch, extracted=()):
    """The document NAME describing ROOT, which links each of PACKAGES in
    the way LINK says (an SPDX relationship type), in a fixed order, dated
    EPOCH and named by its own contents."""
    ids = [p["SPDXID"] for p in packages]
    if len(set(ids)) != len(ids):
        raise SystemExit("notices.py: two components share a name")
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": root["SPDXID"]}]
    relationships += [{"spdxElementId": root["SPDXID"], "relationshipType": link, "relatedSpdxElement": spdx}
                      for spdx in ids]
    created = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": name,
        "creationInfo": {"created": created, "creators": ["Organization: The Qx developers", "Tool: qx-notices"]},
        "packages": [root] + sorted(packages, key=lambda p: p["SPDXID"]),
        "relationships": sorted(relationships, key=lambda r: (r["spdxElementId"], r["relatedSpdxElement"])),
    }
    if extracted:
        document["hasExtractedLicensingInfos"] = list(extracted)
    # Named by what it says: the same contents, the same name.
    digest = hashlib.sha256(json.dumps(document, sort_keys=True).encode("utf-8")).hexdigest()
    document["documentNamespace"] = f"https://spdx.org/spdxdocs/{name}-{digest[:32]}"
    return document


def spdx_document(facts, platform, version, epoch, licence_file):
    root = root_package(version, licence_file,
                        f"The game as {facts['artefact']}, with the components below linked in.")
    packages = []
    for section in facts["sections"]:
        for component in section["components"]:
            fields = package_fields(component["package"])
            if component.get("built_from_source"):
                version_info = fields["source:Version"]
                origin = purl(fields["source:Package"], version_info, "source")
                source_info = (f"built from the Debian source package {fields['source:Package']} {version_info}, "
                               f"the one of {component['package']}")
            else:
                version_info = fields["Version"]
                origin = purl(component["package"], version_info, fields["Architecture"])
                source_info = (f"the Debian package {component['package']} {version_info} (source "
                               f"{fields['source:Package']} {fields['source:Version']})")
            # The version the notices' prose names is the one installed.
            named = component.get("named_version")
            upstream = re.sub(r"^[0-9]+:", "", version_info).split("-")[0].split("~")[0].split("+")[0]
            if named and upstream != named and not upstream.startswith(named + "."):
                raise SystemExit(f"notices.py: the notices name {component['name']} {named}, "
                                 f"and {component['package']} is {version_info}")
            packages.append({
                "SPDXID": spdx_id(component["name"]),
                "name": component["name"],
                "versionInfo": version_info,
                "supplier": "Organization: Debian",
                "downloadLocation": "NOASSERTION",
                "filesAnalyzed": False,
                "licenseConcluded": component["licence"],
                "licenseDeclared": component["licence"],
                "copyrightText": copyright_text(component["copyright"]),
                "sourceInfo": source_info,
                "primaryPackagePurpose": "LIBRARY",
                "comment": "Linked from: " + ", ".join(component["libraries"]),
                "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                                  "referenceLocator": origin}],
            })
    extracted = [{"licenseId": key, "extractedText": text, "name": key[len("LicenseRef-"):]}
                 for key, text in sorted(facts.get("licence_texts", {}).items())]
    return finished_document(f"qx-{version}-{platform}", root, packages, "STATIC_LINK", epoch, extracted)


# One clause of a Depends field: a package, and the version relation it asks
# for, if any ("libc6 (>= 2.34)"); an architecture qualifier is dropped.
CLAUSE = re.compile(r"^([a-z0-9][a-z0-9+.-]+)(?::[a-z0-9-]+)?(?:\s*\(\s*(<<|<=|=|>=|>>)\s*([^)\s]+)\s*\))?$")


def depends_clauses(field):
    """The clauses of a Depends field, each its alternatives as (package,
    relation, version), relation and version None where it names none."""
    clauses = []
    for clause in field.split(","):
        if not clause.strip():
            continue
        alternatives = []
        for alternative in clause.split("|"):
            match = CLAUSE.match(alternative.strip())
            if not match:
                raise SystemExit(f"notices.py: cannot read the dependency {alternative.strip()!r}")
            alternatives.append(match.groups())
        clauses.append(alternatives)
    return clauses


def substvar(path, name):
    """The value of NAME in a debhelper substvars file."""
    with open(path, encoding="utf-8") as substvars:
        for line in substvars:
            key, _, value = line.rstrip("\n").partition("=")
            if key.rstrip("?+") == name:
                return value
    raise SystemExit(f"notices.py: {path} sets no {name}")


def shared_library_document(substvars, package, version, architecture, epoch, licence_file):
    """The document of a Debian binary package whose program links shared
    libraries: Qx, and each package that the shlibs:Depends dpkg-shlibdeps
    wrote into SUBSTVARS names (the first of alternatives, the library's
    own package), linked dynamically. Each is named at the least version the
    package accepts: the Depends are what the package holds, while the
    versions that run are the ones installed where it runs. Their licences
    are those packages' own, not asserted here."""
    root = root_package(version, licence_file,
                        f"The game as the Debian package {package} {version} for {architecture}, built from "
                        f"the source package {package} {version}; it links the shared libraries of the "
                        "packages below, which it depends on, at run time.")
    packages = []
    for alternatives in depends_clauses(substvar(substvars, "shlibs:Depends")):
        name, relation, least = alternatives[0]
        if relation not in (None, ">="):
            raise SystemExit(f"notices.py: {name} ({relation} {least}) is no least version")
        depends = " | ".join(n + (f" ({r} {v})" if r else "") for n, r, v in alternatives)
        entry = {
            "SPDXID": spdx_id(name),
            "name": name,
            "supplier": "Organization: Debian",
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "licenseConcluded": "NOASSERTION",
            "licenseDeclared": "NOASSERTION",
            "copyrightText": "NOASSERTION",
            "sourceInfo": f"the package's Depends: {depends}",
            "primaryPackagePurpose": "LIBRARY",
            "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                              "referenceLocator": f"pkg:deb/debian/{name}?arch={architecture}"}],
        }
        if least:
            entry["versionInfo"] = least
            entry["comment"] = (f"Linked dynamically. The version is the least that {package} accepts "
                                f"(Depends: {depends}); the one that runs is the one installed.")
        else:
            entry["comment"] = (f"Linked dynamically. {package} accepts any version (Depends: {depends}); "
                                "the one that runs is the one installed.")
        packages.append(entry)
    return finished_document(f"{package}_{version}_{architecture}", root, packages, "DYNAMIC_LINK", epoch)


def main():
    parser = argparse.ArgumentParser(description="Writes the notices and the SPDX document of a download.")
    parser.add_argument("paths", nargs="+", metavar="PATH",
                        help="FACTS NOTICES_OUT SPDX_OUT, or with --shlibs SPDX_OUT alone")
    parser.add_argument("--version", required=True)
    parser.add_argument("--licence", required=True, help="Qx's LICENSE, for its copyright line")
    parser.add_argument("--shlibs", metavar="SUBSTVARS",
                        help="the document of a Debian package, from its substvars' shlibs:Depends")
    parser.add_argument("--package", help="with --shlibs: the binary package's name")
    parser.add_argument("--architecture", help="with --shlibs: the binary package's architecture")
    args = parser.parse_args()
    if not os.environ.get("SOURCE_DATE_EPOCH"):
        print("notices.py: SOURCE_DATE_EPOCH gives the document's date", file=sys.stderr)
        return 2
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    if args.shlibs:
        if len(args.paths) != 1 or not args.package or not args.architecture:
            parser.error("--shlibs takes SPDX_OUT alone, with --package and --architecture")
        spdx_out = args.paths[0]
        document = shared_library_document(args.shlibs, args.package, args.version, args.architecture, epoch,
                                           args.licence)
    else:
        if len(args.paths) != 3:
            parser.error("FACTS NOTICES_OUT SPDX_OUT")
        facts_path, notices_out, spdx_out = args.paths
        with open(facts_path, encoding="utf-8") as facts_file:
            facts = json.load(facts_file)
        platform = os.path.splitext(os.path.basename(facts_path))[0]
        text = notices_text(facts, os.path.dirname(facts_path))
        document = spdx_document(facts, platform, args.version, epoch, args.licence)
        with open(notices_out, "w", encoding="utf-8") as out:
            out.write(text)
    with open(spdx_out, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=2, sort_keys=True, ensure_ascii=False)
        out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

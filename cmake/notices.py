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


def spdx_document(facts, platform, version, epoch, licence_file):
    with open(licence_file, encoding="utf-8") as licence:
        own_copyright = next((line.strip() for line in licence if line.startswith("Copyright ")), "NOASSERTION")
    root = {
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
        "comment": f"The game as {facts['artefact']}, with the components below linked in.",
    }
    packages, relationships = [], [
        {"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES", "relatedSpdxElement": root["SPDXID"]}
    ]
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
            relationships.append({"spdxElementId": root["SPDXID"], "relationshipType": "STATIC_LINK",
                                  "relatedSpdxElement": spdx_id(component["name"])})
    ids = [p["SPDXID"] for p in packages]
    if len(set(ids)) != len(ids):
        raise SystemExit("notices.py: two components share a name")
    created = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"qx-{version}-{platform}",
        "creationInfo": {"created": created, "creators": ["Organization: The Qx developers", "Tool: qx-notices"]},
        "packages": [root] + sorted(packages, key=lambda p: p["SPDXID"]),
        "relationships": sorted(relationships, key=lambda r: (r["spdxElementId"], r["relatedSpdxElement"])),
    }
    extracted = [{"licenseId": key, "extractedText": text, "name": key[len("LicenseRef-"):]}
                 for key, text in sorted(facts.get("licence_texts", {}).items())]
    if extracted:
        document["hasExtractedLicensingInfos"] = extracted
    # Named by what it says: the same contents, the same name.
    digest = hashlib.sha256(json.dumps(document, sort_keys=True).encode("utf-8")).hexdigest()
    document["documentNamespace"] = f"https://spdx.org/spdxdocs/qx-{version}-{platform}-{digest[:32]}"
    return document


def main():
    parser = argparse.ArgumentParser(description="Writes the notices and the SPDX document of a download.")
    parser.add_argument("facts")
    parser.add_argument("notices")
    parser.add_argument("spdx")
    parser.add_argument("--version", required=True)
    parser.add_argument("--licence", required=True, help="Qx's LICENSE, for its copyright line")
    args = parser.parse_args()
    if not os.environ.get("SOURCE_DATE_EPOCH"):
        print("notices.py: SOURCE_DATE_EPOCH gives the document's date", file=sys.stderr)
        return 2
    with open(args.facts, encoding="utf-8") as facts_file:
        facts = json.load(facts_file)
    platform = os.path.splitext(os.path.basename(args.facts))[0]
    text = notices_text(facts, os.path.dirname(args.facts))
    document = spdx_document(facts, platform, args.version, int(os.environ["SOURCE_DATE_EPOCH"]), args.licence)
    with open(args.notices, "w", encoding="utf-8") as out:
        out.write(text)
    with open(args.spdx, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=2, sort_keys=True, ensure_ascii=False)
        out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

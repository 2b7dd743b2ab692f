#!/usr/bin/env python3
"""Checks a timetable preview against the ITACA document it draws, with
html5lib, an HTML5 parser of its own (Debian's python3-html5lib):

  preview_check.py DOCUMENT.xml PREVIEW.html

The preview must parse without a single parse error; hold no script and
fetch nothing (no link, image, frame or url() in its style; every link
points inside the page, at an element that is there); and every record of
the document must sit in exactly one cell of its group's grid, of its
teacher's grid and of its room's grid (classes without a teacher or a room
in the grid of those without), in the column of its day and the row of its
template and session order. Prints a line of what it saw."""

import re
import sys
import xml.etree.ElementTree as ET

import html5lib


def fail(message):
    sys.exit("preview_check: " + message)


def text(value):
    # The document service trims characters 0 to 32 of every value.
    return (value or "").strip("".join(chr(c) for c in range(33)))


def records(path):
    root = ET.parse(path).getroot()
    out = []
    for kind, where in ((False, "horarios_grupo/horario_grupo"),
                        (True, "horarios_ocupaciones/horario_ocupacion")):
        for e in root.findall(where):
            r = {k: text(e.get(k)) for k in ("plantilla", "dia_semana", "sesion_orden", "grupo",
                                             "docente", "aula")}
            r["occupation"] = kind
            out.append(r)
    return out


def order_key(orden):
    return orden.lstrip("0") or "0" if orden.isdigit() else orden


def owner(kind, record):
    if kind == "grupo":
        return None if record["occupation"] else record["grupo"]
    if kind == "docente":
        return record["docente"]
    return None if record["occupation"] else record["aula"]


def main(xml_path, html_path):
    with open(html_path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        doc = parser.parse(data)
    except html5lib.html5parser.ParseError as e:
        fail("%s does not parse: %s" % (html_path, e))

    if not re.match(rb"<!DOCTYPE html>\n", data):
        fail("no HTML5 doctype")
    for tag in ("script", "link", "img", "iframe", "object", "embed", "base"):
        if doc.find(".//" + tag) is not None:
            fail("the preview holds a <%s>" % tag)
    style = "".join(s.text or "" for s in doc.iter("style"))
    if "url(" in style or "@import" in style:
        fail("the style fetches something")
    ids = {e.get("id") for e in doc.iter() if e.get("id")}
    links = [a.get("href") for a in doc.iter("a")]
    for href in links:
        if not href or not href.startswith("#") or href[1:] not in ids:
            fail("a link that leads nowhere in the page: %r" % href)

    recs = records(xml_path)
    seen = {kind: [0] * len(recs) for kind in ("grupo", "docente", "aula")}
    grids = 0
    for section in doc.iter("section"):
        if "horario" not in (section.get("class") or "").split():
            continue
        grids += 1
        kind = section.get("id").rsplit("-", 1)[0]
        code = section.get("data-codigo")
        table = section.find("table")
        days = [th.get("data-dia") for th in table.find("thead").iter("th") if th.get("data-dia") is not None]
        for tr in table.find("tbody").findall("tr"):
            head = tr.find("th")
            cells = tr.findall("td")
            if len(cells) != len(days):
                fail("%s: a row of %d cells under %d days" % (section.get("id"), len(cells), len(days)))
            for day, td in zip(days, cells):
                for entry in td.iter("div"):
                    r = int(entry.get("data-r"))
                    rec = recs[r]
                    seen[kind][r] += 1
                    where = "%s, record %d %r" % (section.get("id"), r, rec)
                    if owner(kind, rec) != code:
                        fail("%s: in the grid of %r" % (where, code))
                    letter = rec["dia_semana"] if rec["dia_semana"] in "LMXJVSD" and rec["dia_semana"] else ""
                    if day != letter:
                        fail("%s: in the column of %r" % (where, day))
                    if (head.get("data-plantilla"), head.get("data-orden")) != (rec["plantilla"], order_key(rec["sesion_orden"])):
                        fail("%s: in the row of %r" % (where, (head.get("data-plantilla"), head.get("data-orden"))))

    for kind, counts in seen.items():
        for r, n in enumerate(counts):
            expected = 0 if owner(kind, recs[r]) is None else 1
            if n != expected:
                fail("record %d %r is %d times in the %s grids, not %d" % (r, recs[r], n, kind, expected))
    warnings = doc.find(".//section[@id='avisos']")
    print("%s: %d records, %d grids, %d warnings, %d links, %d bytes" % (
        html_path, len(recs), grids, len(warnings.findall(".//li")), len(links), len(data)))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("uso: preview_check.py DOCUMENTO.xml VISTA.html")
    main(sys.argv[1], sys.argv[2])

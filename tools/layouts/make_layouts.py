#!/usr/bin/env python3
"""Writes the program's shipped report layouts (src/printing/layouts/<Group>[Основной].ini)
from the short descriptions in layout_specs.py: a title, header lines over the report
variables, a table of the data set's columns with their captions, totals of the money columns
and closing lines. Run it after changing a description and commit the .ini files it writes;
the committed files are what the program ships.

    tools/layouts/make_layouts.py            writes every described layout
    tools/layouts/make_layouts.py --check    exits 1 when a committed file differs
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layout_specs import LAYOUTS  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT_DIR = os.path.join(ROOT, "src", "printing", "layouts")

PORTRAIT_WIDTH = 718    # A4, 10 mm margins, in layout units
LANDSCAPE_WIDTH = 1047
MONEY_MASK = "#,##0.00"
FRAME = ["Frame.DrawTop=1", "Frame.DrawBottom=1", "Frame.DrawLeft=1", "Frame.DrawRight=1", "Frame.Width=1"]

# Column kinds: alignment (0 left, 1 right, 2 centre), default width, mask, word wrap.
KINDS = {
    "no": (2, 30, None, False),
    "text": (0, 160, None, True),
    "code": (0, 70, None, False),
    "date": (2, 70, None, False),
    "qty": (1, 60, None, False),
    "num": (1, 60, None, False),
    "money": (1, 80, MONEY_MASK, False),
    # the same text on every row ({'text': ...}), and an expression over the row ({'expr': ...})
    "const": (2, 60, None, True),
    "expr": (1, 50, None, False),
}


def q(text):
    """A text literal of the expression language."""
    return "'" + text.replace("'", "''") + "'"


class Writer:
    def __init__(self):
        self.lines = []

    def section(self, name, props):
        if self.lines:
            self.lines.append("")
        self.lines.append("[" + name + "]")
        self.lines.extend(props)

    def band(self, name, band_type, height, width):
        self.section(name, [f"TOP=0", "LEFT=0", f"WIDTH={width}", f"HEIGHT={height}", "ENABLED=1",
                            "TYPE=TQRBAND", "PARENT=QUICKREP", f"BANDTYPE={band_type}"])

    def control(self, name, kind, parent, top, left, width, height, size=10, align=0, extra=(), bold=False,
                italic=False, frame=False):
        props = [f"TOP={top}", f"LEFT={left}", f"WIDTH={width}", f"HEIGHT={height}", "ENABLED=1", f"TYPE={kind}",
                 f"PARENT={parent.upper()}", "Font.Name=Arial", f"Font.Size={size}", f"Alignment={align}",
                 "AutoSize=0"]
        props.extend(extra)
        if frame:
            props.extend(FRAME)
        if bold:
            props.append("Font.Style.IsBold=1")
        if italic:
            props.append("Font.Style.IsItalic=1")
        self.section(name, props)


def columns_of(spec, width):
    """The columns with their kinds' defaults and the widths scaled to the band."""
    cols = []
    for c in spec["columns"]:
        field, caption, kind = c[0], c[1], c[2]
        opts = c[3] if len(c) > 3 else {}
        align, w, mask, wrap = KINDS[kind]
        cols.append({"field": field, "caption": caption, "kind": kind, "align": align,
                     "width": opts.get("width", w), "mask": opts.get("mask", mask), "wrap": wrap,
                     "text": opts.get("text", ""), "expr": opts.get("expr", ""), "title_expr": opts.get("title_expr", ""),
                     "sum": opts.get("sum", kind == "money" and spec.get("totals", True))})
    total = sum(c["width"] for c in cols)
    for c in cols:
        c["width"] = max(20, round(c["width"] * width / total))
    # A column is as wide as the longest word of its title, so that a title wraps between words
    # and never inside one; the widest text columns give up what that takes.
    size = spec.get("font", 9 if len(cols) > 7 else 10)
    for c in cols:
        c["min"] = max(20, max((word_width(w, size) for w in c["caption"].split()), default=0) + 6)
    need = sum(max(0, c["min"] - c["width"]) for c in cols)
    for c in cols:
        c["width"] = max(c["width"], c["min"])
    for c in sorted(cols, key=lambda c: -c["width"]):
        if need <= 0:
            break
        spare = c["width"] - max(c["min"], 60 if c["kind"] == "text" else c["min"])
        take = min(spare, need)
        if take > 0:
            c["width"] -= take
            need -= take
    left = 0
    for i, c in enumerate(cols):
        c["left"] = left
        if i == len(cols) - 1:
            c["width"] = width - left
        left += c["width"]
    return cols


def word_width(word, size):
    """The width of a word of a bold column title, in layout units (a generous estimate)."""
    return math.ceil(len(word) * size * 0.85)


def title_lines(caption, width, size):
    """The lines a column title takes when it wraps between words."""
    lines, line = 1, 0
    for word in caption.split():
        w = word_width(word + " ", size)
        if line and line + w > width - 6:
            lines += 1
            line = 0
        line += w
    return lines


def layout_text(spec):
    landscape = spec.get("landscape", False)
    width = LANDSCAPE_WIDTH if landscape else PORTRAIT_WIDTH
    size = spec.get("font", 9 if len(spec["columns"]) > 7 else 10)
    w = Writer()
    w.section("QuickRep", ["ENABLED=1", "ZOOM=100", "PAGE.BOTTOMMARGIN=10", "PAGE.LEFTMARGIN=10",
                           "PAGE.TOPMARGIN=10", "PAGE.RIGHTMARGIN=10", f"PAGE.ORIENTATION={1 if landscape else 0}",
                           "PAGE.PAPERSIZE=9", "PAGE.COLUMNS=1", "PRINTIFEMPTY=1", "FIRSTPAGEHEADER=1",
                           "LASTPAGEFOOTER=1", "UNITS=0", "TYPE=TQUICKREP", "PARENT=", "Font.Name=Arial",
                           "Font.Size=10"])

    # The page header: the group's name in small letters on every page.
    w.band("PageHeaderBand1", 1, 22, width)
    w.control("QRExprPageTitle", "TQREXPR", "PageHeaderBand1", 2, 0, width, 16, 8, 1,
              ["EXPRESSION=" + q(spec.get("page_title", spec["group"]))], italic=True)

    # The title: the heading, then one line per header expression.
    header = spec.get("header", [])
    w.band("TitleBand1", 0, 40 + 20 * len(header), width)
    w.control("QRExprTitle", "TQREXPR", "TitleBand1", 4, 0, width, 26, 14, 2,
              ["EXPRESSION=" + spec.get("title", q(spec["group"]))], bold=True)
    for i, expr in enumerate(header):
        w.control(f"QRExprHeader{i + 1}", "TQREXPR", "TitleBand1", 36 + 20 * i, 0, width, 20, 10, 0,
                  ["EXPRESSION=" + expr])

    cols = columns_of(spec, width)
    if not cols:
        return finish(w, spec, cols, width, size)
    # the column titles wrap: the band is as high as the title of most lines
    # (and the band stretches with a title that takes more lines than counted here)
    lines = max(title_lines(c["caption"], c["width"], size) for c in cols)
    head_h = max(24, math.ceil(size * 1.6) * lines + 6)
    w.band("ColumnHeaderBand1", 8, head_h, width)
    for i, c in enumerate(cols):
        if c["title_expr"]:  # a title the window hands over at run time
            w.control(f"QRExprHead{i + 1}", "TQREXPR", "ColumnHeaderBand1", 0, c["left"], c["width"], head_h, size, 2,
                      ["Stretch=1", "WordWrap=1", "EXPRESSION=" + c["title_expr"]], bold=True, frame=True)
            continue
        w.control(f"QRLabelHead{i + 1}", "TQRLABEL", "ColumnHeaderBand1", 0, c["left"], c["width"], head_h, size, 2,
                  ["Stretch=1", "WordWrap=1", "CAPTION=" + c["caption"]], bold=True, frame=True)

    w.band("DetailBand1", 2, 20, width)
    for i, c in enumerate(cols):
        if c["kind"] == "no":
            w.control(f"QRSysDataNo{i + 1}", "TQRSYSDATA", "DetailBand1", 0, c["left"], c["width"], 20, size, 2,
                      ["DATA=6", "TEXT="], frame=True)
            continue
        if c["kind"] == "const":
            w.control(f"QRLabelRow{i + 1}", "TQRLABEL", "DetailBand1", 0, c["left"], c["width"], 20, size, 2,
                      ["WordWrap=1", "CAPTION=" + c["text"]], frame=True)
            continue
        if c["kind"] == "expr":
            w.control(f"QRExprRow{i + 1}", "TQREXPR", "DetailBand1", 0, c["left"], c["width"], 20, size, c["align"],
                      ["EXPRESSION=" + c["expr"]], frame=True)
            continue
        extra = []
        if c["wrap"]:
            extra += ["Stretch=1", "WordWrap=1"]
        if c["mask"]:
            extra.append("MASK=" + c["mask"])
        extra.append("Field=" + c["field"])
        w.control(f"QRDBText{i + 1}", "TQRDBTEXT", "DetailBand1", 0, c["left"], c["width"], 20, size, c["align"], extra,
                  frame=True)

    return finish(w, spec, cols, width, size)


def finish(w, spec, cols, width, size):
    """The totals, the closing lines and the page footer."""
    sums = [c for c in cols if c["sum"]]
    footer = spec.get("footer", [])
    if sums or footer:
        w.band("SummaryBand1", 4, (28 if sums else 4) + 20 * len(footer), width)
        if sums:
            first = min(c["left"] for c in sums)
            label_w = min(first, 180)
            w.control("QRLabelTotal", "TQRLABEL", "SummaryBand1", 4, first - label_w, label_w, 20, size, 1,
                      ["CAPTION=" + spec.get("total_label", "Итого:")], bold=True)
            for i, c in enumerate(sums):
                w.control(f"QRExprTotal{i + 1}", "TQREXPR", "SummaryBand1", 4, c["left"], c["width"], 20, size, 1,
                          ["MASK=" + (c["mask"] or MONEY_MASK), "EXPRESSION=SUM(" + c["field"] + ")",
                           "RESETAFTERPRINT=1"], bold=True)
        for i, expr in enumerate(footer):
            w.control(f"QRExprFooter{i + 1}", "TQREXPR", "SummaryBand1", (28 if sums else 4) + 20 * i, 0, width, 20, 10,
                      0, ["EXPRESSION=" + expr])

    w.band("PageFooterBand1", 3, 22, width)
    w.control("QRSysDataPage", "TQRSYSDATA", "PageFooterBand1", 4, width - 200, 200, 16, 8, 1, ["DATA=3", "TEXT=Стр. "])
    return "\n".join(w.lines) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    differ = []
    for spec in LAYOUTS:
        path = os.path.join(OUT_DIR, spec["group"] + "[Основной].ini")
        text = layout_text(spec)
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        differ.append(path)
            except FileNotFoundError:
                differ.append(path)
            continue
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    for p in differ:
        print("differs: " + p)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())

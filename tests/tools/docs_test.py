"""The documents against the tools they describe.

The option tables of docs/batch.md and docs/studies.md list exactly the
options that aerostep-batch --help and aerostep-sweep --help show, and every
relative link of README.md and docs/*.md leads to a file that exists (and, with
a #fragment, to a heading of that file).

Environment: AEROSTEP_BATCH and AEROSTEP_SWEEP, the programs;
AEROSTEP_BATCH_PICTURES=0 when aerostep-batch is built without the Qt parts,
whose options the table marks "needs the Qt parts".
"""
import glob
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BATCH = os.environ.get("AEROSTEP_BATCH", "")
SWEEP = os.environ.get("AEROSTEP_SWEEP", "")
PICTURES = os.environ.get("AEROSTEP_BATCH_PICTURES", "1") != "0"
QT_ONLY = "needs the Qt parts"

OPTION = r"--?[a-z][a-z-]*"


def Read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def HelpOptions(text):
    """The options of a --help text: a line indented by exactly two spaces
    begins with a list of items, each a name and at most one argument,
    separated by ", " ("--help, -h", "--partition P, --time T"); the items
    that are options count."""
    options = set()
    for line in text.splitlines():
        if not line.startswith("  ") or line.startswith("   "):
            continue
        rest = line.strip()
        while True:
            item = re.match(r"([^\s,]+)(?: [^\s,]+)?", rest)
            if not item:
                break
            if re.fullmatch(OPTION, item.group(1)):
                options.add(item.group(1))
            rest = rest[item.end():]
            if not rest.startswith(", "):
                break
            rest = rest[2:]
    return options


def TableOptions(markdown, heading="## Options"):
    """The options named in the first column of the table under `heading`:
    {option: the whole row}."""
    start = markdown.index("\n" + heading + "\n")
    end = markdown.find("\n## ", start + 1)
    section = markdown[start:end if end >= 0 else len(markdown)]
    rows = {}
    for line in section.splitlines():
        if not line.startswith("| `"):
            continue
        first = line.split("|")[1]
        for option in re.findall(r"`(" + OPTION + r")[^`]*`", first):
            rows[option] = line
    return rows


def Help(command):
    r = subprocess.run(command + ["--help"], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise AssertionError(f"{command} --help exited with {r.returncode}: {r.stderr}")
    return r.stdout


def Slug(heading):
    """The anchor a heading gets on GitHub: lower case, punctuation dropped,
    spaces as hyphens."""
    text = heading.strip().lower().replace("`", "")
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def Anchors(markdown):
    anchors, seen = set(), {}
    for heading in re.findall(r"^#{1,6} (.+)$", WithoutCode(markdown), re.M):
        slug = Slug(heading)
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        anchors.add(slug if n == 0 else f"{slug}-{n}")
    return anchors


def WithoutCode(markdown):
    """The text without fenced code blocks and indented code lines, whose
    brackets and hashes are not links or headings."""
    markdown = re.sub(r"^```.*?^```", "", markdown, flags=re.M | re.S)
    return "\n".join(l for l in markdown.splitlines() if not l.startswith("    "))


def Links(markdown):
    """The targets of the inline links and pictures, in the order they come."""
    return re.findall(r"!?\[[^\]]*\]\(([^)\s]+)\)", WithoutCode(markdown))


def BrokenLinks(path):
    """The relative links of the file at `path` that lead nowhere."""
    broken = []
    for target in Links(Read(path)):
        if re.match(r"[a-z][a-z0-9+.-]*:", target):  # https:, mailto:
            continue
        file, _, fragment = target.partition("#")
        dest = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
        if not os.path.exists(dest):
            broken.append(f"{target}: no file {os.path.relpath(dest, ROOT)}")
        elif fragment and dest.endswith(".md") and fragment not in Anchors(Read(dest)):
            broken.append(f"{target}: no heading #{fragment} in {os.path.relpath(dest, ROOT)}")
    return broken


def Documents():
    return [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))


class Parsing(unittest.TestCase):
    """The readers of this file on small texts, so that a check that finds
    nothing cannot pass unnoticed."""

    def test_help_options(self):
        text = ("usage: tool [OPTION ...]\n"
                "  --alpha N       the first; --not-this\n"
                "  --help, -h      help\n"
                "  --beta DIR write into DIR, --not-this-either\n"
                "  --gamma P, --delta Q\n"
                "  NAME=VALUE, --epsilon FILE\n"
                "                  --indented is a description\n"
                "  Files are named after --nothing.\n")
        self.assertEqual(HelpOptions(text), {"--alpha", "--help", "-h", "--beta", "--gamma",
                                             "--delta", "--epsilon"})

    def test_table_options(self):
        text = ("# Tool\n\n## Options\n\n| Option | What |\n| --- | --- |\n"
                "| `--alpha N` | see `--beta` |\n| `--help`, `-h` | help |\n"
                "\n## Other\n\n| `--later` | not in the section |\n")
        self.assertEqual(sorted(TableOptions(text)), ["--alpha", "--help", "-h"])

    def test_links_and_anchors(self):
        text = ("# A title\n\n## Comparing schemes: `--compare`\n\n## Lax–Wendroff\n\n"
                "See [x](b.md#y), ![p](p.png) and [multi\nline](c.md).\n\n"
                "    [not](a link)\n\n```\n[nor](this)\n```\n")
        self.assertEqual(Links(text), ["b.md#y", "p.png", "c.md"])
        self.assertEqual(Anchors(text), {"a-title", "comparing-schemes---compare",
                                         "laxwendroff"})


class BatchOptionsTable(unittest.TestCase):
    def test_the_table_lists_exactly_the_options_of_help(self):
        self.assertTrue(BATCH, "AEROSTEP_BATCH is not set")
        shown = HelpOptions(Help([BATCH]))
        table = TableOptions(Read(os.path.join(ROOT, "docs", "batch.md")))
        self.assertGreater(len(shown), 10, "no options read from --help")
        for option in sorted(shown - set(table)):
            self.fail(f"{option} is in aerostep-batch --help but not in the table of docs/batch.md")
        for option, row in sorted(table.items()):
            if option not in shown and (PICTURES or QT_ONLY not in row):
                self.fail(f"{option} is in the table of docs/batch.md but not in "
                          "aerostep-batch --help")


class SweepOptionsTable(unittest.TestCase):
    def test_the_table_lists_exactly_the_options_of_help(self):
        self.assertTrue(SWEEP, "AEROSTEP_SWEEP is not set")
        shown = HelpOptions(Help([sys.executable, SWEEP]))
        table = TableOptions(Read(os.path.join(ROOT, "docs", "studies.md")))
        self.assertGreater(len(shown), 10, "no options read from --help")
        self.assertEqual(sorted(shown - set(table)), [],
                         "in aerostep-sweep --help but not in the table of docs/studies.md")
        self.assertEqual(sorted(set(table) - shown), [],
                         "in the table of docs/studies.md but not in aerostep-sweep --help")


class DocumentLinks(unittest.TestCase):
    def test_every_relative_link_leads_to_a_file(self):
        documents = Documents()
        self.assertGreater(len(documents), 5)
        for path in documents:
            with self.subTest(document=os.path.relpath(path, ROOT)):
                self.assertEqual(BrokenLinks(path), [])


if __name__ == "__main__":
    unittest.main()

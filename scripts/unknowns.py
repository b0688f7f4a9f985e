#!/usr/bin/env python3
"""Counts the LaTeX commands and environments that paxdoc has no conversion
for, over a set of real documents, and prints the most used ones.

    scripts/unknowns.py [--options "-x"] [--share 0.001] [--jobs 4] PAXDOC LIST

LIST names one LaTeX source per line (absolute, or relative to the folder
of LIST; the list of scripts/realdocs.sh).  Each document is converted from
its own folder through standard input with -U and the options given, so
nothing is written beside it; the unknown commands are those -U reports.
Unknown environments are counted from the sources that the conversion read
(the document and the files it includes): every \\begin{name} whose name the
environment table of src/tables.cpp lacks.  Commands and environments that a
document defines itself (\\newcommand, \\def, \\let, \\newenvironment and
their kin) are left out of its counts.

Prints the per-document median and the total of the remaining unknown
uses, then every name that makes up at least --share of them, with its uses
and the number of documents using it.  Not part of the test suite.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DEFINERS = re.compile(
    rb"\\(?:(?:re)?newcommand|providecommand|DeclareRobustCommand|DeclareMathOperator|"
    rb"(?:New|Renew|Provide|Declare)(?:Expandable)?DocumentCommand|newrobustcmd|"
    rb"newcommandx|DeclareTextCommand)\*?\s*\{?\s*(\\[A-Za-z]+)"
    rb"|\\(?:[egx]?def|let|global\\def|global\\let)\s*(\\[A-Za-z]+)"
    rb"|\\(?:(?:re)?newenvironment|(?:New|Renew|Provide|Declare)DocumentEnvironment|"
    rb"newtheorem|newfloat|lstnewenvironment|DeclareFloatingEnvironment|"
    rb"newtcolorbox|newmdenv|newtcblisting)\*?\s*\{\s*([^}\s]+)\s*\}")
INCLUDES = re.compile(rb"\\(?:input|include)\s*\{\s*([^}\s]+)\s*\}|\\input\s+([^\s{}\\]+)")
# Packages and classes that lie beside the document define commands too.
LOADS = re.compile(rb"\\(usepackage|RequirePackage|documentclass|LoadClass)\s*(?:\[[^]]*\])?\s*\{([^}]+)\}")
BEGINS = re.compile(rb"\\begin\s*\{\s*([^}\s]+)\s*\}")
COMMENT = re.compile(rb"(?<!\\)%.*")
UNKNOWN = re.compile(r"unknown command: (\\\S+)")


def known_environments(extended):
    """The environment names of the built-in tables (with those of -x)."""
    text = open(os.path.join(ROOT, "src", "tables.cpp"), encoding="latin-1").read()
    if extended:
        text += open(os.path.join(ROOT, "src", "extended.cpp"), encoding="latin-1").read()
    names = set()
    for table in re.finditer(r"env_entry [a-z_]*environments\[\] = \{(.*?)\n\};", text, re.S):
        names.update(re.findall(r'^\s*\{"([^"]+)"', table.group(1), re.M))
    return names


def sources_of(doc):
    """The document, the files it includes and the packages it loads, found beside it."""
    folder = os.path.dirname(doc)
    seen, todo, texts = set(), [doc], []
    while todo:
        path = todo.pop()
        if path in seen or len(seen) > 200:
            continue
        seen.add(path)
        try:
            with open(path, "rb") as fh:
                text = COMMENT.sub(b"", fh.read())
        except OSError:
            continue
        texts.append(text)
        for m in INCLUDES.finditer(text):
            name = (m.group(1) or m.group(2)).decode("latin-1")
            if not name.endswith(".tex"):
                name += ".tex"
            for base in (folder, os.path.dirname(path)):
                cand = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(cand):
                    todo.append(cand)
                    break
        for m in LOADS.finditer(text):
            suffix = ".cls" if m.group(1) in (b"documentclass", b"LoadClass") else ".sty"
            for name in m.group(2).decode("latin-1").split(","):
                cand = os.path.join(folder, name.strip() + suffix)
                if os.path.isfile(cand):
                    todo.append(cand)
    return texts


def count_one(paxdoc, options, doc, known_envs):
    folder = os.path.dirname(doc)
    with tempfile.TemporaryDirectory() as tmp, open(doc, "rb") as src:
        env = dict(os.environ, TEXINPUTS=".:" + folder, TMPDIR=tmp, TZ="UTC", SOURCE_DATE_EPOCH="1000000000")
        try:
            run = subprocess.run([paxdoc, "-U"] + options, stdin=src, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, cwd=folder, env=env, timeout=60)
            err = run.stderr.decode("latin-1")
        except subprocess.TimeoutExpired:
            return None
    texts = sources_of(doc)
    defined = set()
    for text in texts:
        for m in DEFINERS.finditer(text):
            name = m.group(1) or m.group(2) or m.group(3)
            defined.add(name.decode("latin-1"))
    cmds = collections.Counter(UNKNOWN.findall(err))
    envs = collections.Counter()
    for text in texts:
        for m in BEGINS.finditer(text):
            name = m.group(1).decode("latin-1")
            if name not in known_envs:
                envs["{" + name + "}"] += 1
    own = collections.Counter()
    rest = collections.Counter()
    for name, n in cmds.items():
        (own if name in defined or name.rstrip("*") in defined else rest)[name] += n
    for name, n in envs.items():
        (own if name[1:-1] in defined else rest)[name] += n
    return rest, own


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("paxdoc")
    ap.add_argument("list")
    ap.add_argument("--options", default="", help="options besides -U, e.g. -x")
    ap.add_argument("--share", type=float, default=0.001)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--all", action="store_true", help="list every remaining name")
    args = ap.parse_args()
    paxdoc = os.path.abspath(args.paxdoc)
    base = os.path.dirname(os.path.abspath(args.list))
    docs = [os.path.join(base, line.strip()) for line in open(args.list) if line.strip()]
    options = args.options.split()
    known_envs = known_environments("-x" in options)
    uses = collections.Counter()
    users = collections.Counter()
    own_total = 0
    per_doc = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for result in pool.map(lambda d: count_one(paxdoc, options, d, known_envs), docs):
            if result is None:
                continue
            rest, own = result
            uses.update(rest)
            users.update(rest.keys())
            own_total += sum(own.values())
            per_doc.append(sum(v for k, v in rest.items() if not k.startswith("{")))
    total = sum(uses.values())
    cmd_total = sum(v for k, v in uses.items() if not k.startswith("{"))
    print(f"documents: {len(per_doc)}   options: -U {args.options}".rstrip())
    print(f"unknown uses left out as defined by the document: {own_total}")
    print(f"remaining unknown uses: {total} (commands {cmd_total}, environments {total - cmd_total})")
    if per_doc:
        print(f"unknown command uses per document: median {statistics.median(per_doc):g}, total {sum(per_doc)}")
    threshold = args.share * total
    print(f"names making up at least {args.share:.1%} of the remaining uses (>= {threshold:.0f}):")
    for name, n in uses.most_common():
        if n < threshold and not args.all:
            break
        print(f"{n:8d} {users[name]:5d}  {name}")


if __name__ == "__main__":
    sys.exit(main())

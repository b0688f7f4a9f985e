#!/usr/bin/env python3
"""Measures paxdoc's text against what LaTeX itself prints.

    scripts/recall.py [--count 400] [--jobs 4] [--work DIR] [--docs] [--diff] PAXDOC LIST

Takes --count documents spread evenly over LIST (one LaTeX source per line,
absolute or relative to the folder of LIST), typesets each in a scratch copy
of its folder with pdflatex (-interaction=batchmode -halt-on-error, one run,
a time limit) and extracts the printed words with pdftotext; documents that
do not typeset are skipped.  Typeset words are kept in the work folder, so a
second run only converts.  Each document is then converted by paxdoc
without and with -x, and the MML is read with mmlcheck.py --text, which
shows each paragraph's text as FrameMaker's importer reads it.

Words are runs of letters (two or more, case folded, ligatures and accents
normalised).  Per conversion it prints, summed over the typeset documents:
recall, the share of the typeset words that the MML text has (each word as
often as it occurs), and noise, the share of the MML text's words that LaTeX
does not print (raw command names, option values, dropped-code leftovers);
and the median and quartiles of both per document, and the documents where
-x keeps less of the typeset words than the default conversion.  --docs
lists recall and noise of each document; --diff adds, per document, the
words the default conversion finds and -x misses, and the words -x writes
that LaTeX does not print, the most frequent first.  Needs TeX Live (pdflatex) and poppler
(pdftotext).  Not part of the test suite.
"""
import argparse
import ast
import collections
import concurrent.futures
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MMLCHECK = os.environ.get("MMLCHECK", os.path.join(ROOT, "..", "shared", "mml", "mmlcheck.py"))
WORD = re.compile(r"[^\W\d_]{2,}")


def words(text):
    text = unicodedata.normalize("NFKD", text)
    text = "".join(c for c in text if not unicodedata.combining(c))
    text = re.sub(r"(\w)-\n(\w)", r"\1\2", text)  # a word broken at a line end
    return collections.Counter(w.casefold() for w in WORD.findall(text))


def typeset(doc, work, limit):
    """The typeset words of `doc`, cached in `work`; None when it does not typeset."""
    key = re.sub(r"[^A-Za-z0-9]+", "_", doc)[-150:]
    cache = os.path.join(work, key + ".txt")
    failed = os.path.join(work, key + ".failed")
    if os.path.exists(cache):
        return open(cache, encoding="utf-8").read()
    if os.path.exists(failed):
        return None
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        copy = os.path.join(tmp, "d")
        shutil.copytree(os.path.dirname(doc), copy, symlinks=True,
                        ignore=shutil.ignore_patterns("*.pdf", "*.ps", "*.gz", "*.zip"))
        base = os.path.splitext(os.path.basename(doc))[0]
        env = dict(os.environ, TEXINPUTS=".:" + copy + ":", max_print_line="200")
        try:
            subprocess.run(["pdflatex", "-interaction=batchmode", "-halt-on-error", base + ".tex"],
                           cwd=copy, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=limit)
        except subprocess.TimeoutExpired:
            pass
        pdf = os.path.join(copy, base + ".pdf")
        text = None
        if os.path.exists(pdf):
            run = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, timeout=limit)
            if run.returncode == 0:
                text = run.stdout.decode("utf-8", "replace")
    if text is None or not text.strip():
        open(failed, "w").close()
        return None
    with open(cache, "w", encoding="utf-8") as fh:
        fh.write(text)
    return text


def mml_text(paxdoc, options, doc):
    """The paragraphs' text of the MML of `doc`, as the importer reads it."""
    folder = os.path.dirname(doc)
    with tempfile.TemporaryDirectory() as tmp, open(doc, "rb") as src:
        env = dict(os.environ, TEXINPUTS=".:" + folder, TMPDIR=tmp, TZ="UTC", SOURCE_DATE_EPOCH="1000000000")
        out = os.path.join(tmp, "out.mml")
        with open(out, "wb") as dst:
            try:
                subprocess.run([paxdoc] + options, stdin=src, stdout=dst, stderr=subprocess.DEVNULL,
                               cwd=folder, env=env, timeout=120)
            except subprocess.TimeoutExpired:
                return ""
        run = subprocess.run([sys.executable, MMLCHECK, "--quiet", "--text", out], capture_output=True)
    lines = []
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        m = re.match(r"\s*<[^>]*> (['\"])(.*)\1$", line)
        if m:
            try:
                lines.append(ast.literal_eval(m.group(1) + m.group(2) + m.group(1)))
            except (SyntaxError, ValueError):
                lines.append(m.group(2))
    # Symbol-font characters are shown as "[Symbol nn]": signs, not words.
    return re.sub(r"\[Symbol [0-9a-fA-F]+\]", " ", "\n".join(lines))


def compare(printed, mml):
    found = sum((printed & mml).values())
    total_printed = sum(printed.values())
    total_mml = sum(mml.values())
    return found, total_printed, total_mml


def share(part, whole):
    return f"{part / whole:6.1%}" if whole else "   -  "


def quartiles(values):
    if len(values) < 2:
        return "-"
    q = statistics.quantiles(values, n=4)
    return f"{q[0]:.1%}..{q[2]:.1%}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("paxdoc")
    ap.add_argument("list")
    ap.add_argument("--count", type=int, default=400)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=int, default=60)
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "paxdoc-recall"))
    ap.add_argument("--typeset-only", action="store_true")
    ap.add_argument("--docs", action="store_true", help="recall and noise of each document")
    ap.add_argument("--diff", action="store_true", help="per document, what -x loses and adds")
    args = ap.parse_args()
    paxdoc = os.path.abspath(args.paxdoc)
    os.makedirs(args.work, exist_ok=True)
    base = os.path.dirname(os.path.abspath(args.list))
    docs = [os.path.join(base, line.strip()) for line in open(args.list) if line.strip()]
    step = max(1, len(docs) / max(1, args.count))
    sample = sorted({docs[int(i * step)] for i in range(min(args.count, len(docs)))})

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        printed = dict(zip(sample, pool.map(lambda d: typeset(d, args.work, args.timeout), sample)))
    typeset_docs = [d for d in sample if printed[d]]
    print(f"documents tried: {len(sample)}, typeset: {len(typeset_docs)}")
    if args.typeset_only or not typeset_docs:
        return 0
    kept = {}
    for label, options in (("default", []), ("-x", ["-x"])):
        def one(doc):
            return words(printed[doc]), words(mml_text(paxdoc, options, doc))
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            kept[label] = dict(zip(typeset_docs, pool.map(one, typeset_docs)))
        results = [compare(*kept[label][d]) for d in typeset_docs]
        found = sum(r[0] for r in results)
        total_printed = sum(r[1] for r in results)
        total_mml = sum(r[2] for r in results)
        recalls = [r[0] / r[1] for r in results if r[1]]
        noises = [(r[2] - r[0]) / r[2] for r in results if r[2]]
        print(f"{label:8s} recall {found / total_printed:6.1%} (median {statistics.median(recalls):6.1%},"
              f" quartiles {quartiles(recalls)})"
              f"   noise {(total_mml - found) / max(1, total_mml):6.1%} (median {statistics.median(noises):6.1%},"
              f" quartiles {quartiles(noises)})"
              f"   words printed {total_printed}, in MML {total_mml}")
    less = []
    for doc in typeset_docs:
        name = os.path.relpath(doc, base)
        plain, extended = (compare(*kept[label][doc]) for label in ("default", "-x"))
        if extended[0] < plain[0]:
            less.append(name)
        if args.docs or args.diff:
            print(f"{name}: recall {share(plain[0], plain[1])} -x {share(extended[0], extended[1])}"
                  f"   noise {share(plain[2] - plain[0], plain[2])} -x {share(extended[2] - extended[0], extended[2])}")
        if args.diff:
            printed_words, plain_mml = kept["default"][doc]
            extended_mml = kept["-x"][doc][1]
            lost = (printed_words & plain_mml) - (printed_words & extended_mml)
            noise = extended_mml - printed_words
            print("  -x misses: " + " ".join(f"{w}:{n}" for w, n in lost.most_common(40)))
            print("  -x noise:  " + " ".join(f"{w}:{n}" for w, n in noise.most_common(40)))
    print(f"-x keeps less than the default in {len(less)} of {len(typeset_docs)}" + "".join("\n  " + n for n in less))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Text survival: how much of each document's running text reaches the MML.

Converts each LaTeX document of a list with paxdoc (standard input to standard
output, run in the document's own folder with TEXINPUTS=.:FOLDER and a private
TMPDIR, so nothing is written beside the documents) and measures, per document,
the share of the words of its source body that appear in the MML's text.

  usage: scripts/survival.py [--jobs N] [--tsv FILE] [--worst N] PATH/TO/paxdoc LIST [ROOT]

LIST names one .tex file a line, relative to ROOT (default: LIST's folder).
Per document one line goes to the TSV file (default: standard output only
gets the summary): share, source words, words matched, MML words, exit status,
kind, document.

How the share is computed:
- The source body is the text between the first \\begin{document} and the
  first \\end{document} after it (comments removed first). A file without
  \\begin{document} (an included part, a fragment, plain TeX) is its own body:
  the whole file; its kind is "part", that of the others "doc".
- Removed from the body: comments (an unescaped % to the end of the line),
  the arguments of the commands in NAME_ARGS below (names, keys, lengths,
  index entries and definitions that LaTeX does not typeset as running text,
  with their optional arguments), the definitions made by \\def and its
  kin (DEFS), and every command: a backslash with the letters after it, or
  with the one character after it.
- The words are the maximal runs of ASCII letters of at least two letters,
  compared without regard to case; other characters (digits, Latin-1 bytes,
  punctuation) separate words.
- The MML's text is every paragraph's text as the importer reads it, the
  reading of /work/shared/mml/mmlcheck.py --text (imported from
  MMLCHECK, default ../shared/mml/mmlcheck.py beside the repository, or
  /work/shared/mml/mmlcheck.py); Symbol-font characters are left out.
  Its words are taken the same way.
- The share is the size of the multiset intersection of the two word lists
  divided by the number of source words: a word that occurs five times in the
  body and three times in the MML counts three times. Text lost at some point
  lowers the share even where its words recur earlier.
- A document whose body has no words is not measured. "Empty" counts the
  measured documents whose MML text has no word at all.
Summary: documents measured, median and tenth percentile of the share,
the number below one half, the number empty; for all and for kind "doc".
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
from collections import Counter
from concurrent.futures import ProcessPoolExecutor
from functools import partial

HERE = os.path.dirname(os.path.abspath(__file__))

# Commands whose arguments (braced ones, after any optional ones in
# brackets) are not running text: the count says how many.
# The definitions of DEFS (name and parameters up to a brace, then the
# braced body) are not running text either.
NAME_ARGS = {
    'begin': 1, 'end': 1, 'label': 1, 'ref': 1, 'pageref': 1, 'eqref': 1,
    'cite': 1, 'nocite': 1, 'citep': 1, 'citet': 1, 'usepackage': 1,
    'RequirePackage': 1, 'documentclass': 1, 'documentstyle': 1, 'input': 1,
    'include': 1, 'includeonly': 1, 'bibliography': 1, 'bibliographystyle': 1,
    'pagestyle': 1, 'thispagestyle': 1, 'pagenumbering': 1, 'newcounter': 1,
    'setcounter': 2, 'addtocounter': 2, 'stepcounter': 1, 'refstepcounter': 1,
    'setlength': 2, 'addtolength': 2, 'vspace': 1, 'hspace': 1, 'vskip': 0,
    'includegraphics': 1, 'index': 1, 'indexentry': 1, 'glossary': 1,
    'newcommand': 2, 'renewcommand': 2, 'providecommand': 2, 'DeclareRobustCommand': 2,
    'newenvironment': 3, 'renewenvironment': 3, 'url': 1, 'href': 1,
    'hyperref': 0, 'color': 1, 'textcolor': 1, 'hypersetup': 1,
}

DEFS = {'def', 'edef', 'gdef', 'xdef'}

COMMENT = re.compile(rb'(?<!\\)%[^\n]*')
BEGIN_DOC = re.compile(rb'\\begin\s*\{document\}')
END_DOC = re.compile(rb'\\end\s*\{document\}')
COMMAND = re.compile(rb'\\([A-Za-z]+\*?|.)', re.S)
WORD = re.compile(r'[A-Za-z]{2,}')
SYMBOL = re.compile(r'\[Symbol [0-9a-f]{2}\]')


def find_mmlcheck():
    for path in (os.environ.get('MMLCHECK', ''),
                 os.path.join(HERE, '..', '..', 'shared', 'mml', 'mmlcheck.py'),
                 '/work/shared/mml/mmlcheck.py'):
        if path and os.path.isfile(path):
            return path
    sys.exit('survival.py: mmlcheck.py not found (set MMLCHECK)')


_mmlcheck = None


def load_mmlcheck():
    global _mmlcheck
    if _mmlcheck:
        return _mmlcheck
    import importlib.util
    found = importlib.util.spec_from_file_location('mmlcheck', find_mmlcheck())
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    _mmlcheck = module
    return module


def skip_group(src, i):
    """The index after the braced group at src[i] (src[i] is '{')."""
    depth = 0
    n = len(src)
    while i < n:
        c = src[i]
        if c == 0x5c:          # a backslash hides the character after it
            i += 2
            continue
        if c == 0x7b:
            depth += 1
        elif c == 0x7d:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def skip_arguments(src, i, count):
    """The index after `count` braced arguments (and optional ones) from i."""
    n = len(src)
    while count > 0:
        j = i
        while j < n and src[j] in b' \t\n*':
            j += 1
        if j < n and src[j] == 0x5b:               # [optional]
            k = src.find(b']', j)
            i = n if k < 0 else k + 1
            continue
        if j < n and src[j] == 0x7b:
            i = skip_group(src, j)
            count -= 1
            continue
        break
    return i


def body_of(src):
    """The body's bytes and the kind of file."""
    src = COMMENT.sub(b'', src)
    m = BEGIN_DOC.search(src)
    if not m:
        return src, 'part'
    e = END_DOC.search(src, m.end())
    return src[m.end():e.start() if e else len(src)], 'doc'


def source_words(src):
    body, kind = body_of(src)
    out = []
    i = 0
    for m in COMMAND.finditer(body):
        if m.start() < i:
            continue
        out.append(body[i:m.start()])
        i = m.end()
        name = m.group(1).rstrip(b'*').decode('latin-1')
        if name in NAME_ARGS:
            i = skip_arguments(body, i, NAME_ARGS[name])
        elif name in DEFS:
            j = body.find(b'{', i)
            i = len(body) if j < 0 else skip_group(body, j)
    out.append(body[i:])
    text = b' '.join(out).decode('latin-1')
    return [w.lower() for w in WORD.findall(text)], kind


def mml_words(path):
    ch = load_mmlcheck().check_file(path, keep_text=True)
    text = ' '.join(SYMBOL.sub(' ', t) for _, t in ch.paras)
    return [w.lower() for w in WORD.findall(text)]


def measure(paxdoc, root, scratch, rel):
    doc = os.path.join(root, rel)
    folder = os.path.dirname(doc)
    with tempfile.TemporaryDirectory(dir=scratch) as tmp:
        out = os.path.join(tmp, 'out.mml')
        env = dict(os.environ, TEXINPUTS='.:' + folder, TMPDIR=tmp, TZ='UTC',
                   SOURCE_DATE_EPOCH='1000000000')
        with open(doc, 'rb') as src, open(out, 'wb') as dst:
            try:
                status = subprocess.run([paxdoc], stdin=src, stdout=dst, stderr=subprocess.DEVNULL,
                                        cwd=folder, env=env, timeout=60).returncode
            except subprocess.TimeoutExpired:
                status = 'timeout'
        with open(doc, 'rb') as f:
            words, kind = source_words(f.read())
        have = mml_words(out) if status == 0 else []
    matched = sum((Counter(words) & Counter(have)).values())
    share = matched / len(words) if words else None
    return share, len(words), matched, len(have), status, kind, rel


def summary(rows, label):
    measured = [r for r in rows if r[0] is not None]
    if not measured:
        return f'{label}: none measured'
    shares = sorted(r[0] for r in measured)
    tenth = shares[int(0.1 * (len(shares) - 1))]
    below = sum(1 for s in shares if s < 0.5)
    empty = sum(1 for r in measured if r[3] == 0)
    return (f'{label}: {len(measured)} measured, median {statistics.median(shares):.3f}, '
            f'tenth percentile {tenth:.3f}, {below} below one half, {empty} empty')


def main(argv):
    jobs, tsv, worst = 4, None, 0
    while argv and argv[0].startswith('--'):
        opt = argv.pop(0)
        if opt == '--jobs':
            jobs = int(argv.pop(0))
        elif opt == '--tsv':
            tsv = argv.pop(0)
        elif opt == '--worst':
            worst = int(argv.pop(0))
        else:
            sys.exit(__doc__)
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    paxdoc = os.path.abspath(argv[0])
    listing = argv[1]
    root = argv[2] if len(argv) == 3 else os.path.dirname(os.path.abspath(listing))
    with open(listing) as f:
        docs = [line.strip() for line in f if line.strip()]
    load_mmlcheck()
    with tempfile.TemporaryDirectory(prefix='survival.') as scratch, ProcessPoolExecutor(jobs) as pool:
        rows = list(pool.map(partial(measure, paxdoc, root, scratch), docs, chunksize=8))
    if tsv:
        with open(tsv, 'w') as f:
            for r in rows:
                share = '-' if r[0] is None else f'{r[0]:.4f}'
                f.write('\t'.join([share] + [str(x) for x in r[1:]]) + '\n')
    print(summary(rows, 'all'))
    print(summary([r for r in rows if r[5] == 'doc'], 'doc'))
    if worst:
        for r in sorted((r for r in rows if r[0] is not None), key=lambda r: r[0])[:worst]:
            print(f'{r[0]:.3f}\t{r[1]}\t{r[6]}')


if __name__ == '__main__':
    main(sys.argv[1:])

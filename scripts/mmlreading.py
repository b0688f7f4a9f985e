#!/usr/bin/env python3
"""Reads MML files with the project's own reader of MML (paxdoc-preview -l)
and, where it is present, with the importer checker (mmlcheck.py --json) as
a second opinion, and reports the places where the importer would read text
other than what the converter wrote: statements begun by a raw '<', a raw '>', backslash pairs taken as
escapes (\\t, \\n, \\x...) or losing their backslash, marker strings ended
early or holding raw '<', '>', control characters or 8-bit bytes, and 8-bit
bytes in text that the importer shows by their code in its own character set.

Not counted: the importer's own space codes 0x11 to 0x14, characters it drops,
and findings about formats, definitions and paragraph statements.

usage: mmlreading.py [--preview PAXDOC-PREVIEW] [--checker MMLCHECK] [--quiet] PATH ...
  PATH         an MML file, or a folder searched for *.mml
  --preview    the reader (paxdoc-preview); its findings are marked "preview:"
  --checker    the checker (default: ../shared/mml/mmlcheck.py beside the
               repository), used where it is there
  --quiet      only the summary
Prints each file with such findings, then a summary: the number of files with
findings of each kind. Exit status 0 when no file has one, 1 otherwise, 77
when neither the reader nor the checker is there.
"""
import json
import os
import re
import subprocess
import sys
from collections import Counter

# Finding texts (up to their first parenthesis or colon) of the kinds counted.
COUNTED = re.compile(
    r'^(E backslash at end of file'
    r'|W \\t followed by a letter'
    r'|W escape \\. read as a hard return'
    r'|W unknown escape'
    r'|E \\x '
    r'|E empty statement name'
    r'|E junk before >'
    r'|E end of file inside'
    r'|E unknown statement'
    r'|E > outside a statement'
    r'|E MIF '
    r'|W MIF marker body'
    r'|W MIF string escape \\[^<]'
    r'|E raw > inside a MIF string'
    r'|W raw < inside a MIF string'
    r'|W raw 8-bit byte inside a MIF string'
    r'|W control character 0x(?!1[1-4])[0-9a-f]{2} inside a MIF string)')

# The same kinds as the reader of the preview words them: text read as
# escapes or statements, strings ended early or holding what MIF escapes.
PREVIEW_COUNTED = re.compile(
    r'^(backslash at the end of the file'
    r'|\\t followed by a letter'
    r'|escape \\. read as a hard return'
    r'|unknown escape'
    r'|\\x '
    r'|empty statement name'
    r'|junk'
    r'|end of file inside'
    r'|unknown statement'
    r"|'>' outside a statement"
    r'|<[^>]*> is no statement'
    r'|MIF (?!string escape \\<)'
    r"|raw '>' inside a MIF string"
    r'|raw 8-bit byte inside a MIF string'
    r'|control character inside a MIF string)')
PROBLEM_LINE = re.compile(r'^ *(\d+):\t(.*)$')


# The kind a finding is summed up under: its text without the particular
# statement, escape or character code.
def kind_of(finding):
    k = re.split(r' \(|: ', finding)[0]
    k = re.sub(r'<[^>]*>', '<...>', k)
    k = re.sub(r'escape \\\S+', r'escape \\.', k)
    return re.sub(r'0x[0-9a-f]{2}', '0x..', k)


def mml_files(paths):
    for p in paths:
        if os.path.isdir(p):
            for d, _, names in sorted(os.walk(p)):
                for n in sorted(names):
                    full = os.path.join(d, n)
                    if n.endswith('.mml') and os.path.isfile(full):
                        yield full
        else:
            yield p


def check(checker, files):
    """mmlcheck's JSON object for each file, a few hundred files a run."""
    for i in range(0, len(files), 200):
        out = subprocess.run([sys.executable, checker, '--json'] + files[i:i + 200],
                             stdout=subprocess.PIPE, check=True).stdout
        for line in out.decode('utf-8', 'replace').splitlines():
            if line.startswith('{'):
                yield json.loads(line)
            elif line.strip():
                print(f'checker: {line}', file=sys.stderr)


def read(preview, files):
    """(file, [(kind, count, lines)]) of the counted problems that
    paxdoc-preview -l lists for each file."""
    for name in files:
        listed = subprocess.run([preview, '-l', name], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE).stderr.decode('utf-8', 'replace')
        per_kind = {}
        for line in listed.splitlines():
            m = PROBLEM_LINE.match(line)
            if m and PREVIEW_COUNTED.match(m.group(2)):
                per_kind.setdefault('preview: ' + kind_of(m.group(2)), []).append(int(m.group(1)))
        yield name, [(kind, len(lines), lines[:5]) for kind, lines in per_kind.items()]


def findings(report):
    """(kind, count, lines) of the counted findings of one file."""
    found = []
    for key, n in report['findings'].items():
        if COUNTED.match(key):
            found.append((kind_of(key), n, report['examples'].get(key, [])))
    raw = sum(n for key, n in report['nonascii'].items() if key.startswith('raw byte|'))
    if raw:
        found.append(('W raw 8-bit byte in text (shown by its code in the importer\'s character set)', raw, []))
    return found


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    checker = os.path.join(os.path.dirname(root), 'shared', 'mml', 'mmlcheck.py')
    preview = ''
    quiet = False
    paths = []
    args = iter(argv)
    for a in args:
        if a == '--checker':
            checker = next(args, '')
        elif a == '--preview':
            preview = next(args, '')
        elif a == '--quiet':
            quiet = True
        elif a.startswith('--'):
            print(__doc__.strip(), file=sys.stderr)
            return 2
        else:
            paths.append(a)
    have_preview = bool(preview) and os.access(preview, os.X_OK)
    have_checker = os.path.isfile(checker)
    if not have_preview and not have_checker:
        print(f'mmlreading: neither a reader ({preview or "no --preview"}) nor a checker at {checker}: skipped')
        return 77
    if not have_checker:
        print(f'mmlreading: no checker at {checker}: the reader alone')
    files = list(mml_files(paths))
    found_in = {}
    if have_preview:
        for name, found in read(preview, files):
            found_in.setdefault(name, []).extend(found)
    if have_checker:
        for report in check(checker, files):
            found_in.setdefault(report['file'], []).extend(findings(report))
    per_kind = Counter()
    bad = 0
    for name in files:
        found = found_in.get(name)
        if not found:
            continue
        bad += 1
        per_kind.update({kind for kind, _, _ in found})
        for kind, n, lines in found:
            if not quiet:
                where = f' (lines {", ".join(map(str, lines))})' if lines else ''
                print(f'{name}: {n} x {kind}{where}')
    for kind, n in sorted(per_kind.items(), key=lambda kv: (-kv[1], kv[0])):
        print(f'{n:6d} files  {kind}')
    print(f'{bad} of {len(files)} files with text the importer reads otherwise')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Holds the README's tables of diagnostics against the catalogue of messages.

Every message of the catalogue must appear in the tables of the section
"## Diagnostics" once, and every message there must be one of the
catalogue. A print conversion of the catalogue (%s, %lld, %.*s...) and a
placeholder of the README (<N>, <\\name>...) both stand for "something"; a
doubled percent sign is one.

usage: readme_diagnostics.py README.md src/messages.h
"""
import collections
import re
import sys

ROW = re.compile(r'^\s*\{(MSG_\w+),\s*(?:AT_LINE|PLAIN),\s*"((?:[^"\\]|\\.)*)"\},\s*$')
CONVERSION = re.compile(r'%%|%[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:ll|l)?[diouxXcs]')
PLACEHOLDER = re.compile(r'<[^<>]*>')
CODE_SPAN = re.compile(r'(`+)\s?(.*?)\s?\1(?!`)')


def catalogue(path):
    texts = {}
    for line in open(path, encoding='utf-8'):
        m = ROW.match(line)
        if m:
            text = re.sub(r'\\(.)', lambda e: {'n': '\n', 't': '\t'}.get(e.group(1), e.group(1)), m.group(2))
            texts[m.group(1)] = CONVERSION.sub(lambda c: '%' if c.group() == '%%' else '<>', text)
    return texts


def readme_messages(path):
    """The messages of the first column of the section's tables, in order."""
    messages = []
    in_section = False
    for line in open(path, encoding='utf-8'):
        if line.startswith('#'):
            in_section = line.strip() == '## Diagnostics'
            continue
        if not in_section or not line.startswith('|'):
            continue
        first = line.split(' | ')[0].lstrip('|').strip()
        if first in ('message', '---|---', '---') or set(first) <= set('-|'):
            continue
        spans = [m.group(2) for m in CODE_SPAN.finditer(first)]
        if not spans:
            messages.append(first)  # a row without a message is itself a fault
        messages.extend(PLACEHOLDER.sub('<>', s) for s in spans)
    return messages


def main(readme, header):
    texts = catalogue(header)
    listed = readme_messages(readme)
    faults = []
    if not texts:
        faults.append(f'{header}: no catalogue rows found')
    if not listed:
        faults.append(f'{readme}: no table of diagnostics found')
    by_text = collections.defaultdict(list)
    for name, text in texts.items():
        by_text[text].append(name)
    for text, names in by_text.items():
        if len(names) > 1:
            faults.append(f'the catalogue has {", ".join(names)} with one text: {text!r}')
    counts = collections.Counter(listed)
    for text, n in counts.items():
        if n > 1:
            faults.append(f'README lists {text!r} {n} times')
        if text not in by_text:
            faults.append(f'README lists {text!r}, which is no message of the catalogue')
    for text, names in by_text.items():
        if text not in counts:
            faults.append(f'README lacks {names[0]}: {text!r}')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))

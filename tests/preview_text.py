#!/usr/bin/env python3
"""Compares the paragraphs of a preview page (as written, or as a browser's
--dump-dom gives it back) with the paragraphs of its MML file as the MML
checker reads them.

    usage: preview_text.py MMLCHECK.py FILE.mml PAGE.html

Each <p> of the page's <main> gives its tag (title) and its text, without
the autonumbers, marker labels and problem marks that the preview adds; a
<br> is a hard return and a Symbol-font character (data-sy) is written as
the checker shows it. Blanks of every width are compared as single blanks. Prints the first differences and exits 1 when there are any.
"""
import html.parser
import importlib.util
import re
import sys

ADDED = {'an', 'mk', 'bad'}
BLANKS = re.compile('[ \t\u00a0\u2002\u2003\u2007\u2009]+')


def normal(text):
    return BLANKS.sub(' ', text.replace('\u2011', '')).strip()


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.paras = []
        self.in_main = False
        self.current = None      # [tag, text] of the open paragraph
        self.stack = []          # per open element: True when its text is skipped
        self.skipping = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'main':
            self.in_main = True
            return
        if not self.in_main:
            return
        if tag == 'br':
            if self.current is not None and not self.skipping:
                self.current[1].append('\u21b5')
            return
        if tag == 'p':
            self.current = [a.get('title', ''), []]
            self.stack = []
            return
        skip = bool(ADDED & set((a.get('class') or '').split()))
        self.stack.append((skip, a.get('data-sy')))
        if skip:
            self.skipping += 1
        elif a.get('data-sy') and self.current is not None and not self.skipping:
            self.current[1].append('[Symbol %s]' % a['data-sy'])
            self.skipping += 1
            self.stack[-1] = (True, None)

    def handle_endtag(self, tag):
        if tag == 'main':
            self.in_main = False
        if not self.in_main:
            return
        if tag == 'p' and self.current is not None:
            self.paras.append((self.current[0], ''.join(self.current[1])))
            self.current = None
            self.skipping = 0
            return
        if tag in ('span', 'mark', 'a') and self.stack:
            skip, _ = self.stack.pop()
            if skip:
                self.skipping -= 1

    def handle_data(self, data):
        if self.current is not None and not self.skipping:
            self.current[1].append(data)


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    found = importlib.util.spec_from_file_location('mmlcheck', argv[1])
    check = importlib.util.module_from_spec(found)
    found.loader.exec_module(check)
    # The checker shows the importer's own numeric, hard, thin, en and em
    # spaces and its hard hyphen (0x10 to 0x15) as nothing; the page shows
    # them as the characters they are.
    plain = check.frameroman
    own = {0x10: '\u2007', 0x11: '\u00a0', 0x12: '\u2009', 0x13: '\u2002', 0x14: '\u2003', 0x15: '\u2011'}
    check.frameroman = lambda c: own.get(c) or plain(c)
    checked = check.check_file(argv[2], keep_text=True)
    expected = [(tag, normal(text)) for tag, text in checked.paras]
    page = Page()
    with open(argv[3], encoding='utf-8') as f:
        page.feed(f.read())
    page.close()
    shown = [(tag, normal(text)) for tag, text in page.paras]
    differences = 0
    for i in range(max(len(expected), len(shown))):
        e = expected[i] if i < len(expected) else None
        s = shown[i] if i < len(shown) else None
        if e != s:
            differences += 1
            if differences <= 5:
                print(f'paragraph {i + 1}: the MML has {e!r}, the page shows {s!r}')
    if differences:
        print(f'{argv[3]}: {differences} of {len(expected)} paragraphs differ')
        return 1
    print(f'{argv[3]}: {len(shown)} paragraphs, as in {argv[2]}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

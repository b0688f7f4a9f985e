#!/usr/bin/env python3
"""Compares the paragraphs of a preview page as a browser's --dump-dom gives
it back with those of the page as paxdoc-preview wrote it, which are the
MML file as the project's own reader reads it; and, given the MML checker,
with the paragraphs of the MML file as the checker reads them, or, given
the MIF checker, with the paragraphs of a MIF file's flows and notes as its
--text listing shows them (table cells are left to the page's own reading).

    usage: preview_text.py PAGE.html DOM.html [MMLCHECK.py FILE.mml | --mif MIFCHECK.py FILE.mif]

Each <p> of the page's <main> gives its tag (title) and its text, without
the autonumbers, marker labels and problem marks that the preview adds; a
<br> is a hard return and a Symbol-font character (data-sy) is written as
the checker shows it. Blanks of every width are compared as single blanks. Prints the first differences and exits 1 when there are any.
"""
import ast
import html.parser
import importlib.util
import re
import subprocess
import sys

ADDED = {'an', 'mk', 'bad', 'fr'}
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
        self.tables = 0          # tables open around the paragraph
        self.section = ''        # class of the MIF page's section after the flow

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'main':
            self.in_main = True
            return
        if not self.in_main:
            return
        if tag == 'table':
            self.tables += 1
            return
        if tag == 'section':
            self.section = a.get('class') or ''
            return
        if tag == 'br':
            if self.current is not None and not self.skipping:
                self.current[1].append('\u21b5')
            return
        if tag == 'p':
            where = 'table' if self.tables else self.section or 'flow'
            self.current = [a.get('title', ''), [], where]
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
        if tag == 'table':
            self.tables -= 1
        if tag == 'p' and self.current is not None:
            self.paras.append((self.current[0], ''.join(self.current[1]), self.current[2]))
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


def paragraphs(page_file, where=None):
    """The page's paragraphs; only those of the parts in `where` when given."""
    page = Page()
    with open(page_file, encoding='utf-8') as f:
        page.feed(f.read())
    page.close()
    return [(tag, normal(text)) for tag, text, part in page.paras if where is None or part in where]


LISTED = re.compile(r"^( *)(\{fn \d+\} )?<(.*)> ('.*'|\".*\")$")


def mif_paragraphs(checker, mif):
    """The flows' paragraphs, then the notes' in the order of their anchors,
    as the MIF checker's --text listing gives them."""
    listing = subprocess.run([sys.executable, checker, '--text', mif], capture_output=True, text=True).stdout
    flow, notes = [], []
    for line in listing.splitlines():
        m = LISTED.match(line)
        if not m or (m.group(1) and not m.group(2)):
            continue  # a table's row or title
        text = ast.literal_eval(m.group(4))
        text = re.sub(r'\{(fn|frame|table) \d+\}|\{var:[^}]*\}', '', text)
        text = re.sub(r'\{xref:(.*?)\}', r'\1', text).replace('\n', '\u21b5')
        (notes if m.group(2) else flow).append((m.group(3), normal(text)))
    return flow + notes


def checked_paragraphs(checker, mml):
    found = importlib.util.spec_from_file_location('mmlcheck', checker)
    check = importlib.util.module_from_spec(found)
    found.loader.exec_module(check)
    # The checker shows the importer's own numeric, hard, thin, en and em
    # spaces and its hard hyphen (0x10 to 0x15) as nothing; the page shows
    # them as the characters they are.
    plain = check.frameroman
    own = {0x10: '\u2007', 0x11: '\u00a0', 0x12: '\u2009', 0x13: '\u2002', 0x14: '\u2003', 0x15: '\u2011'}
    check.frameroman = lambda c: own.get(c) or plain(c)
    checked = check.check_file(mml, keep_text=True)
    return [(tag, normal(text)) for tag, text in checked.paras]


def differences(expected, shown, reading, where):
    """Prints the first paragraphs that differ; returns how many do."""
    n = 0
    for i in range(max(len(expected), len(shown))):
        e = expected[i] if i < len(expected) else None
        s = shown[i] if i < len(shown) else None
        if e != s:
            n += 1
            if n <= 5:
                print(f'paragraph {i + 1}: {reading} has {e!r}, the page shows {s!r}')
    if n:
        print(f'{where}: {n} of {len(expected)} paragraphs differ from {reading}')
    return n


def main(argv):
    mif = len(argv) == 6 and argv[3] == '--mif'
    if len(argv) not in (3, 5) and not mif:
        print(__doc__.strip().splitlines()[7].strip(), file=sys.stderr)
        return 2
    shown = paragraphs(argv[2])
    failed = differences(paragraphs(argv[1]), shown, 'the page as written', argv[2])
    if mif:
        # The checker gives a Symbol-font character by its code.
        by_code = [(tag, re.sub(r'\[Symbol (..)\]', lambda m: chr(int(m.group(1), 16)), text))
                   for tag, text in paragraphs(argv[2], ('flow', 'notes'))]
        failed += differences(mif_paragraphs(argv[4], argv[5]), by_code, 'the MIF checker\'s reading', argv[2])
    elif len(argv) == 5:
        failed += differences(checked_paragraphs(argv[3], argv[4]), shown, 'the checker\'s reading', argv[2])
    if failed:
        return 1
    print(f'{argv[2]}: {len(shown)} paragraphs, as written' + (f' and as in {argv[-1]}' if len(argv) > 3 else ''))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Generate a large, realistic LaTeX document for benchmarking paxdoc.

The document is built from a fixed seed, so the same size and seed always
give the same bytes.  It exercises the converter's whole vocabulary: running
text with accent commands and Latin-1 bytes, sectioning, nested lists,
in-line and display math, tabular and tabbing, floats with captions, index
entries, verbatim text, notes, font and size changes, dashes and quotes.

A pool of varied blocks (paragraphs, lists, equations, tables, ...) is
generated first; the body is then assembled by drawing blocks from the pool
until the requested size is reached, with headings in between.  Everything
is balanced: every group, environment and math formula that is opened is
closed, so the output converts without diagnostics.

With --macros the preamble defines macros of the document's own, which
every 40th word of the text uses in its place (for paxdoc -x): a macro
without and with arguments, an optional and a delimited one, one made by
\let and one that redefines a command; the text is otherwise the same.

Usage:  gen.py SIZE_MB [-o FILE] [--seed N] [--dense] [--macros]
        (1 MB = 2**20 bytes; the result is written to FILE or stdout)
"""

import argparse
import random
import sys

MB = 1 << 20

# A blank that line wrapping must not break at (inside \verb, after \c,
# in the control space "\ ").
KEEP = "\x01"

WORDS = """
the of and to in is that for it as with was on be by this are from at or an
which have not has but were their all can they more one been its also other
there when some these than into only such most may each any many much over
used then two between first new under same very where through after over
model system method result value function process data number set point
case form order line field state change group level rate time series space
energy surface analysis structure theory sample effect phase range signal
measure frame source output input table figure section chapter example
converter document paragraph format character environment command template
stream buffer token matcher lexer procedure marker index entry caption font
family style size heading list item label reference footnote equation proof
lemma theorem property relation operator element vector matrix domain limit
network message channel server client request response package version user
simple general small large local global linear regular direct inverse
""".split()

# Words that carry an accent command or a Latin-1 byte.  The Latin-1 words
# are written with \\xNN placeholders that become single bytes on output.
ACCENTED = [
    r"caf\'e", r"na\"{\i}ve", r"r\'esum\'e", r"fa\c{c}ade", "fa\\c" + KEEP + "cade",
    r"\'ecole", r"Gr\"o{\ss}e", r"M\"uller", r"K\"onig", r"\`a", r"ma\~nana",
    r"Se\~nor", r"\^ile", r"h\^otel", r"cr\`eme", r"d\'ej\`a", r"Fran\c{c}ois",
    r"{\AA}ngstr\"om", r"G\"odel", r"Erd\H{o}s", r"\v{C}ech", r"Ume\aa",
    r"{\o}re", r"{\O}resund", r"{\ae}ther", r"{\oe}uvre", r"\'{E}tienne",
    r"{\"u}ber", r"na\"{\i}f", r"co\"operate", r"\=a", r"\.a",
    "caf\xe9", "na\xefve", "r\xe9sum\xe9", "fa\xe7ade", "\xe9cole",
    "Gr\xf6\xdfe", "M\xfcller", "K\xf6nig", "\xe0", "ma\xf1ana", "Se\xf1or",
    "\xeele", "h\xf4tel", "cr\xe8me", "d\xe9j\xe0", "Fran\xe7ois",
    "\xc5ngstr\xf6m", "G\xf6del", "\xc9tienne", "S\xe3o", "Z\xfcrich",
    "\xc6sop", "\xd8resund", "\xbfqu\xe9?", "\xa1s\xed!", "50\xa0km",
    "\xa7 3", "\xa9 1994", "\xb1 2", "\xbd", "\xb5m",
]

GREEK = r"""\alpha \beta \gamma \delta \epsilon \varepsilon \zeta \eta \theta
\vartheta \iota \kappa \lambda \mu \nu \xi \pi \varpi \rho \varrho \sigma
\varsigma \tau \upsilon \phi \varphi \chi \psi \omega \Gamma \Delta \Theta
\Lambda \Xi \Pi \Sigma \Upsilon \Phi \Psi \Omega""".split()

BINOPS = r"""+ - = < > \pm \times \div \ast \star \bullet \cdot \cap \cup \vee
\wedge \diamond \oplus \otimes \leq \subset \subseteq \sqsubset \sqsubseteq
\in \geq \supset \supseteq \sqsupset \sqsupseteq \ni \approx \cong \neq
\propto \leftarrow \Leftarrow \longleftarrow \Longleftarrow \rightarrow
\Rightarrow \longrightarrow \Longrightarrow \leftrightarrow \Leftrightarrow
\longleftrightarrow \Longleftrightarrow \uparrow \Uparrow \downarrow
\Downarrow \setminus \bmod""".split()

SIGNS = r"""\aleph \Re \Im \emptyset \nabla \bot \angle \forall \exists \neg
\partial \infty \Diamond \clubsuit \diamondsuit \heartsuit \spadesuit
\imath \jmath \ldots""".split()

FUNCS = r"""\arccos \arcsin \arctan \arg \cos \cosh \cot \coth \gcd \ln \log
\max \min \sec \sin \sinh \sup \tan \tanh""".split()

BIGOPS = [r"\sum", r"\int", r"\prod"]

TEXT_SIGNS = r"""\dagger \ddagger \dag \ddag \oe \OE \ae \AE \o \O \aa \AA \ss
\copyright \pounds \S \P \LaTeX \TeX \ldots \glqq \grqq \glq \grq \flqq
\frqq \flq \frq \i \j""".split()

VARS = list("abcdefghijkmnpqrstuvwxyz") + ["x", "y", "z", "n", "k", "i"]

# Uses of the macros that --macros defines, taken in turn, each with a word.
MACRO_USES = [r"\R %s", r"\half{%s}", r"\opt{%s}", r"\opt[b]{%s}", r"\pair(%s,x)",
              r"{\strong %s}", r"\S %s"]

FONT_GROUPS = [r"\bf", r"\em", r"\it", r"\rm", r"\sc", r"\sf", r"\sl",
               r"\tt", r"\cal", r"\mit"]
SIZES = [r"\tiny", r"\scriptsize", r"\footnotesize", r"\small",
         r"\normalsize", r"\large", r"\Large", r"\LARGE", r"\huge", r"\Huge"]
INDEX_CMDS = [r"\index", r"\indexb", r"\indexi", r"\indexc", r"\indexcb",
              r"\indexci", r"\indexe", r"\indexeb", r"\indexei", r"\indexm",
              r"\indexmb", r"\indexmi"]
INDEX_PAIRS = [r"\indexa", r"\indexn", r"\indexs"]


def cap(s):
    """Upper-case the first letter only (str.capitalize would also lower-case
    command names such as \\Gamma)."""
    if s[:1] and "a" <= s[0] <= "z":
        return s[0].upper() + s[1:]
    return s


class Gen:
    def __init__(self, seed, dense=False, macros=False):
        self.r = random.Random(seed)
        self.labels = 0
        # Words drawn; with macros, every 40th is a macro use, in turn.
        self.macros = macros
        self.words_drawn = 0
        # Shares of plain words among in-line pieces and of plain paragraphs
        # among blocks: running text dominates a typical document; the dense
        # mix reads like a formula-heavy paper.
        self.word_share = 0.62 if dense else 0.88
        self.paragraph_share = 0.55 if dense else 0.75

    def rescale(self, x, share, base):
        """Maps a draw x >= share onto the dense mix's scale above base, so
        the other constructs keep their relative frequencies."""
        return base + (x - share) / (1 - share) * (1 - base)

    # ---- small pieces -------------------------------------------------

    def word(self):
        r = self.r
        x = r.random()
        if x < 0.07:
            w = r.choice(ACCENTED)
        elif x < 0.09:
            w = cap(r.choice(WORDS))
        elif x < 0.10:
            w = str(r.randint(0, 2000))
        else:
            w = r.choice(WORDS)
        if self.macros:
            self.words_drawn += 1
            if self.words_drawn % 40 == 0:
                return MACRO_USES[self.words_drawn // 40 % len(MACRO_USES)] % w
        return w

    def words(self, n):
        return " ".join(self.word() for _ in range(n))

    def label(self, prefix):
        self.labels += 1
        return "%s:%d" % (prefix, self.labels)

    def atom(self):
        r = self.r
        x = r.random()
        if x < 0.45:
            return r.choice(VARS)
        if x < 0.75:
            return r.choice(GREEK)
        if x < 0.85:
            return str(r.randint(0, 99))
        return r.choice(SIGNS)

    def script(self):
        """An atom with an optional subscript and/or superscript."""
        r = self.r
        a = self.atom()
        x = r.random()
        if x < 0.2:
            a += "_" + r.choice(VARS)
        elif x < 0.35:
            a += "_{%s%s}" % (r.choice(VARS), r.choice(["", "+1", "-1", ",j"]))
        elif x < 0.5:
            a += "^{%s}" % r.choice(["2", "n", "-1", "k+1", r"\ast"])
        elif x < 0.6:
            a += "_{%s}^{%s}" % (r.choice(VARS), r.choice(["2", "3", "n"]))
        return a

    def term(self):
        r = self.r
        x = r.random()
        if x < 0.12:
            return "%s %s" % (r.choice(FUNCS), self.script())
        if x < 0.2:
            return r"%s_{%s=1}^{%s} %s" % (r.choice(BIGOPS), r.choice("ijk"),
                                           r.choice(["n", "N", r"\infty"]),
                                           self.script())
        if x < 0.26:
            return r"\left( %s %s %s \right)" % (self.script(),
                                                 r.choice(BINOPS),
                                                 self.script())
        if x < 0.3:
            return r"\sqrt{%s}" % self.script()
        if x < 0.33:
            return r"\underline{%s}" % self.script()
        if x < 0.36:
            return r"%s \pmod{%s}" % (self.script(), r.choice(VARS))
        if x < 0.38:
            return r"\mbox{ %s }" % " ".join(r.choice(WORDS) for _ in range(2))
        return self.script()

    def formula(self, terms):
        r = self.r
        parts = [self.term()]
        for _ in range(terms - 1):
            parts.append(r.choice(BINOPS))
            parts.append(self.term())
        return " ".join(parts)

    def inline_math(self):
        r = self.r
        f = self.formula(r.randint(1, 4))
        if r.random() < 0.15:
            return r"\(%s\)" % f
        return "$%s$" % f

    def index_entry(self):
        r = self.r
        if r.random() < 0.15:
            # Index text is copied as it stands: no macro uses in it.
            macros, self.macros = self.macros, False
            pair = "%s{%s}{%s}" % (r.choice(INDEX_PAIRS), r.choice(WORDS), self.words(2))
            self.macros = macros
            return pair
        x = r.random()
        if x < 0.4:
            entry = r.choice(WORDS)
        elif x < 0.8:
            entry = "%s!%s" % (r.choice(WORDS), r.choice(WORDS))
        elif x < 0.9:
            entry = "%s!%s!%s" % (r.choice(WORDS), r.choice(WORDS),
                                  r.choice(WORDS))
        else:
            entry = '%s "! %s' % (r.choice(WORDS), r.choice(WORDS))
        return "%s{%s}" % (r.choice(INDEX_CMDS), entry)

    def verb(self):
        r = self.r
        body = r.choice(["a < b", r"\foo{x}", "x_1 ^ y", "#include <stdio.h>",
                         "p->next", "50% off", "{ }", "a  b", "i++"])
        delim = r.choice(["|", "!", "+", "="])
        star = "*" if r.random() < 0.2 else ""
        return r"\verb%s%s%s%s" % (star, delim, body.replace(" ", KEEP), delim)

    def inline(self, depth=0):
        """One in-line construct: a word, a group, math, a note, ..."""
        r = self.r
        x = r.random()
        if x < self.word_share:
            return self.word()
        x = self.rescale(x, self.word_share, 0.62)
        if x < 0.67:
            return self.inline_math()
        if x < 0.72 and depth < 2:
            return "{%s %s}" % (r.choice(FONT_GROUPS), self.phrase(depth + 1))
        if x < 0.74 and depth < 2:
            return "{%s %s}" % (r.choice(SIZES), self.phrase(depth + 1))
        if x < 0.77:
            return r.choice(["--", "---", "-"]) + " " + self.word()
        if x < 0.80:
            return "``%s''" % self.words(r.randint(1, 3))
        if x < 0.82:
            return "`%s'" % self.word()
        if x < 0.84:
            return r.choice(TEXT_SIGNS)
        if x < 0.86:
            return self.index_entry()
        if x < 0.87 and depth < 2:
            return r"\footnote{%s}" % self.phrase(depth + 1)
        if x < 0.88:
            return r.choice([r"\cite{%s}", r"\cite[p.~3]{%s}", r"\ref{%s}",
                             r"\pageref{%s}", r"\label{%s}"]) % self.label("ref")
        if x < 0.89:
            return self.verb()
        if x < 0.90 and depth < 2:
            return r.choice([r"\mbox{%s}", r"\fbox{%s}", r"\makebox[3cm][l]{%s}",
                             r"\underline{%s}", r"\raisebox{1ex}{%s}",
                             r"\parbox[t]{4cm}{%s}"]) % self.phrase(depth + 1)
        if x < 0.92:
            return r.choice(["~", r"\,", "\\" + KEEP, r"\@", r"\;", r"\:", r"\-",
                             r"\&", r"\%", r"\#", r"\$", r"\{", r"\}", r"\_"]) + self.word()
        if x < 0.93:
            return r.choice([r"\linebreak", r"\nolinebreak[2]", r"\hspace{1em}",
                             r"\hspace*{2mm}", r"\protect", r"\samepage"])
        if x < 0.935:
            return self.misc_inline()
        if x < 0.94 and depth < 2:
            return r"%s{%s}" % (r.choice([r"\'", r"\`", r"\^", r'\"', r"\~",
                                          r"\=", r"\.", r"\u", r"\v", r"\H",
                                          r"\t", r"\d", r"\b", r"\c"]),
                                r.choice("aeiouAEIOUcnyY"))
        return self.word()

    def phrase(self, depth=0, n=None):
        if n is None:
            n = self.r.randint(2, 6)
        return " ".join(self.inline(depth) for _ in range(n))

    def sentence(self):
        r = self.r
        s = self.phrase(0, r.randint(6, 18))
        s = cap(s)
        return s + r.choice([".", ".", ".", "?", "!", ";", ":", r"\ldots"])

    def text_lines(self, sentences):
        """Sentences wrapped into source lines of about 70 characters."""
        out, line = [], ""
        for _ in range(sentences):
            for tok in self.sentence().split(" "):
                if line and len(line) + len(tok) > 70:
                    out.append(line)
                    line = tok
                else:
                    line = tok if not line else line + " " + tok
            if self.r.random() < 0.04:
                line += " % a comment that the converter drops"
                out.append(line)
                line = ""
        if line:
            out.append(line)
        return "\n".join(out)

    # ---- blocks -------------------------------------------------------

    def paragraph(self):
        r = self.r
        pre = ""
        if r.random() < 0.05:
            pre = r.choice([r"\noindent ", r"\indent ", r"\par "])
        text = pre + self.text_lines(r.randint(2, 7))
        if r.random() < 0.05:
            text += r.choice([r" \\", r" \newline", r"\\[2pt]"]) + "\n" + self.text_lines(1)
        return text

    def item_list(self, depth):
        r = self.r
        kind = r.choice(["itemize", "enumerate", "description"])
        lines = [r"\begin{%s}" % kind]
        for _ in range(r.randint(2, 5)):
            if kind == "description":
                head = r"\item[%s] " % self.words(r.randint(1, 2))
            else:
                head = r"\item "
            lines.append(head + self.text_lines(r.randint(1, 2)))
            if depth < 3 and r.random() < 0.25:
                lines.append(self.item_list(depth + 1))
        lines.append(r"\end{%s}" % kind)
        return "\n".join(lines)

    def display_math(self):
        r = self.r
        x = r.random()
        if x < 0.3:
            return "\\begin{equation}\n%s\n\\label{%s}\n\\end{equation}" % (
                self.formula(r.randint(2, 6)), self.label("eq"))
        if x < 0.5:
            rows = []
            for _ in range(r.randint(2, 4)):
                rows.append("%s & %s & %s" % (self.formula(r.randint(1, 2)),
                                               r.choice(["=", r"\leq", r"\approx"]),
                                               self.formula(r.randint(1, 3))))
            if r.random() < 0.2:
                rows[0] = r"\lefteqn{%s} & & \\" % self.formula(2) + "\n" + rows[0]
            env = r.choice(["eqnarray", "eqnarray*"])
            return "\\begin{%s}\n%s\n\\end{%s}" % (env, " \\\\\n".join(rows), env)
        if x < 0.7:
            return "\\[\n%s\n\\]" % self.formula(r.randint(2, 5))
        if x < 0.8:
            return "$$%s$$" % self.formula(r.randint(2, 4))
        if x < 0.9:
            return "\\begin{displaymath}\n%s\n\\end{displaymath}" % self.formula(3)
        cols = r.randint(2, 4)
        rows = [" & ".join(self.script() for _ in range(cols))
                for _ in range(r.randint(2, 3))]
        return "\\[\n\\left( \\begin{array}{%s}\n%s\n\\end{array} \\right)\n\\]" % (
            "c" * cols, " \\\\\n".join(rows))

    def tabular(self):
        r = self.r
        cols = r.randint(2, 5)
        colfmt = "|" + "|".join(r.choice("lcr") for _ in range(cols)) + "|"
        lines = [r"\begin{tabular}{%s}" % colfmt, r"\hline"]
        lines.append(" & ".join("{\\bf %s}" % cap(r.choice(WORDS))
                                for _ in range(cols)) + r" \\ \hline")
        for _ in range(r.randint(2, 6)):
            cells = []
            for _ in range(cols):
                y = r.random()
                if y < 0.5:
                    cells.append(self.words(r.randint(1, 3)))
                elif y < 0.75:
                    cells.append("%d.%02d" % (r.randint(0, 999), r.randint(0, 99)))
                else:
                    cells.append(self.inline_math())
            lines.append(" & ".join(cells) + r" \\")
        if r.random() < 0.3:
            lines.append(r"\multicolumn{%d}{c}{%s} \\ \cline{1-2}" % (cols, self.words(3)))
        lines.append(r"\hline")
        lines.append(r"\end{tabular}")
        return "\n".join(lines)

    def tabbing(self):
        r = self.r
        lines = [r"\begin{tabbing}",
                 r"xxxxxxxx \= xxxxxxxxxxxx \= xxxxxx \kill"]
        for _ in range(r.randint(2, 5)):
            lines.append(r"%s \> %s \> %s \\" % (self.word(), self.words(2),
                                                 self.word()))
        lines.append(r"\pushtabs %s \> %s \poptabs" % (self.word(), self.word()))
        lines.append(r"\end{tabbing}")
        return "\n".join(lines)

    def float_block(self):
        r = self.r
        if r.random() < 0.5:
            env = r.choice(["figure", "figure*"])
            body = "\\begin{center}\n\\fbox{%s}\n\\end{center}" % self.words(4)
        else:
            env = r.choice(["table", "table*"])
            body = self.tabular()
        caption = " ".join(r.choice(WORDS) for _ in range(r.randint(3, 9)))
        return "\\begin{%s}[%s]\n%s\n\\caption{%s}\n\\label{%s}\n\\end{%s}" % (
            env, r.choice(["htbp", "t", "h", "!ht"]), body,
            cap(caption), self.label("fl"), env)

    def verbatim(self):
        r = self.r
        env = r.choice(["verbatim", "verbatim", "verbatim*"])
        lines = []
        for _ in range(r.randint(2, 8)):
            lines.append(r.choice([
                "int main(int argc, char **argv) {",
                "    if (a < b && c > d) return 0;",
                "    printf(\"%d\\n\", x); /* 50% */",
                "\\section{not converted} $x_1^2$ & ~ # _",
                "\tindented with a tab",
                "}",
                "",
                "  <MML tags> stay \\text",
            ]))
        return "\\begin{%s}\n%s\n\\end{%s}" % (env, "\n".join(lines), env)

    def quote_block(self):
        r = self.r
        env = r.choice(["quote", "quotation", "verse", "center", "flushleft",
                        "flushright", "sloppypar"])
        if env == "verse":
            body = " \\\\\n".join(self.phrase(0, r.randint(4, 8))
                                  for _ in range(r.randint(2, 4)))
        else:
            body = self.text_lines(r.randint(1, 4))
        return "\\begin{%s}\n%s\n\\end{%s}" % (env, body, env)

    def spacing(self):
        r = self.r
        return r.choice([r"\bigskip", r"\medskip", r"\smallskip", r"\vspace{1cm}",
                         r"\vspace*{12pt}", r"\vspace{0.5in}", r"\addvspace{3pt}",
                         r"\pagebreak", r"\newpage", r"\clearpage",
                         r"\nopagebreak", r"\marginpar{%s}" % self.words(3),
                         r"\addcontentsline{toc}{section}{%s}" % self.words(2),
                         r"\addtocontents{toc}{%s}" % self.words(2),
                         r"\cleardoublepage", r"\onecolumn", r"\twocolumn[%s]" % self.word(),
                         r"\thispagestyle{plain}", r"\markboth{%s}{%s}" % (self.word(), self.word()),
                         r"\markright{%s}" % self.word(), r"\pagenumbering{roman}",
                         r"\frenchspacing", r"\nofrenchspacing", r"\sloppy", r"\fussy",
                         r"\thicklines", r"\thinlines", r"\linethickness{1pt}",
                         r"\typeout{%s}" % self.words(2), r"\typein[\answer]{%s}" % self.word(),
                         r"\newsavebox{\boxa}", r"\sbox{\boxa}{%s}" % self.word(),
                         r"\savebox{\boxa}[2cm][l]{%s}" % self.word(),
                         r"\stepcounter{step}", r"\refstepcounter{step}",
                         r"\addtocounter{step}{2}", r"\setcounter{step}{0}",
                         r"\newfont{\big}{cmr10 at 12pt}"])

    def misc_inline(self):
        """Less common in-line commands: counters, boxes, notes, symbols."""
        r = self.r
        return r.choice([
            r"\arabic{step}", r"\roman{step}", r"\Roman{step}", r"\alph{step}",
            r"\Alph{step}", r"\fnsymbol{step}", r"\value{step}",
            r"\footnotemark", r"\footnotemark[3]",
            r"\footnotetext{%s}" % self.words(3), r"\footnotetext[3]{%s}" % self.words(2),
            r"\nocite{%s}" % self.label("cit"), r"\framebox[4cm][c]{%s}" % self.words(2),
            r"\hbox{%s}" % self.words(2), r"\minipage[t]{5cm}{%s}" % self.words(3),
            r"$a \backslash b \setminus c$", r"\a'e", r"\a`a", r"\a=o",
            r"\indent", r"\ldots",
        ])

    def block(self):
        r = self.r
        x = r.random()
        if x < self.paragraph_share:
            return self.paragraph()
        x = self.rescale(x, self.paragraph_share, 0.55)
        if x < 0.65:
            return self.item_list(1)
        if x < 0.74:
            return self.display_math()
        if x < 0.78:
            return self.tabular()
        if x < 0.80:
            return self.tabbing()
        if x < 0.84:
            return self.float_block()
        if x < 0.87:
            return self.verbatim()
        if x < 0.92:
            return self.quote_block()
        if x < 0.97:
            return self.spacing()
        return self.paragraph()

    def heading(self, cmd):
        r = self.r
        star = "*" if r.random() < 0.15 else ""
        opt = "[%s]" % self.words(2) if not star and r.random() < 0.1 else ""
        title = " ".join(self.word() for _ in range(r.randint(2, 6)))
        if r.random() < 0.2:
            title += " " + self.inline_math()
        out = "%s%s%s{%s}" % (cmd, star, opt, cap(title))
        if not star:
            out += r"\label{%s}" % self.label("sec")
        if r.random() < 0.3:
            out += "\n" + self.index_entry()
        return out


def preamble(macros=False):
    own = [
        r"\newcommand{\R}{{\bf R}}",
        r"\renewcommand{\S}[1]{{\bf #1}}",
    ]
    if macros:
        own = [
            r"\newcommand{\R}{{\bf R}}",
            r"\renewcommand{\S}{\P}",
            r"\newcommand{\opt}[2][a]{{\it #1}#2}",
            r"\def\pair(#1,#2){(#1, #2)}",
            r"\let\strong=\bf",
        ]
    return "\n".join([
        r"\documentclass[11pt,twoside]{report}",
        r"\usepackage[latin1]{inputenc}",
        r"\usepackage{makeidx}"] + own + [
        r"\newenvironment{remark}{\begin{quote}\em}{\end{quote}}",
        r"\renewenvironment{quote}{\begin{flushleft}}{\end{flushleft}}",
        r"\newcounter{step}[chapter]",
        r"\setcounter{secnumdepth}{3}",
        r"\def\half#1{{\small #1/2}}",
        r"\pagestyle{headings}",
        r"\hyphenation{con-vert-er}",
        r"\title{A Generated Report on Conversion Throughput\thanks{Written by a program.}}",
        r"\author{A. N. Author, B. Ench Mark}",
        r"\date{1 January 1994}",
        r"\begin{document}",
        r"\maketitle",
        r"\begin{abstract}",
        r"This report is generated text. It exercises sections, lists,",
        r"formulae such as $\sum_{i=1}^n x_i^2 \leq \infty$, tables and",
        r"figures, index entries and verbatim text at a large size.",
        r"\end{abstract}",
        "",
    ])


def postamble():
    return "\n".join([
        "",
        r"\part{Appendices}",
        r"\begin{letter}{Dr. A. Reader\\ 1 Long Road\\ Springfield}",
        r"\address{B. Ench Mark\\ 2 Short Street}",
        r"\signature{B. Ench Mark}",
        r"\opening{Dear Dr. Reader,}",
        r"The report above was generated; it has no meaning.",
        r"\closing{Yours sincerely,}",
        r"\cc{C. Opy}",
        r"\encl{The report}",
        r"\ps{P.S. The figures are not real.}",
        r"\end{letter}",
        r"\appendix",
        r"\part*{Appendix}",
        r"\chapter{Notation}",
        r"The symbols $\alpha$, $\beta$ and $\Omega$ are used throughout.",
        r"\begin{figure}[h]",
        r"\caption{Last figure}",
        r"\end{figure}",
        r"\bibliography{refs}",
        r"\end{document}",
        "",
    ])


def generate(size, seed, out, dense=False, macros=False):
    g = Gen(seed, dense, macros)
    r = g.r
    # A pool of blocks, drawn from at random below: varied text at a fraction
    # of the cost of generating every byte afresh.
    pool = [g.block() for _ in range(4000)]
    head = preamble(macros).encode("latin-1")
    tail = postamble().encode("latin-1")
    out.write(head)
    written = len(head)
    chunks, pending = [], 0
    chapter, section = 0, 0
    while written + pending < size - len(tail):
        x = r.random()
        if chapter == 0 or x < 0.002:
            chapter += 1
            section = 0
            piece = g.heading(r"\chapter")
        elif section == 0 or x < 0.03:
            section += 1
            piece = g.heading(r"\section")
        elif x < 0.08:
            piece = g.heading(r"\subsection")
        elif x < 0.10:
            piece = g.heading(r"\subsubsection")
        elif x < 0.105:
            piece = g.heading(r.choice([r"\paragraph", r"\subparagraph"]))
        elif x < 0.1052:
            piece = g.heading(r"\part")
        else:
            piece = r.choice(pool)
        b = (piece + "\n\n").replace(KEEP, " ").encode("latin-1")
        chunks.append(b)
        pending += len(b)
        if pending > 1 << 20:
            out.write(b"".join(chunks))
            written += pending
            chunks, pending = [], 0
    out.write(b"".join(chunks))
    out.write(tail)


def main():
    ap = argparse.ArgumentParser(description="Generate a LaTeX benchmark document.")
    ap.add_argument("size_mb", type=float, help="size in MB (2**20 bytes)")
    ap.add_argument("-o", "--output", help="output file (default: stdout)")
    ap.add_argument("--seed", type=int, default=1994, help="random seed")
    ap.add_argument("--dense", action="store_true",
                    help="formula- and markup-heavy mix instead of running text")
    ap.add_argument("--macros", action="store_true",
                    help="define macros of the document's own and use them in the text")
    a = ap.parse_args()
    size = int(a.size_mb * MB)
    if a.output:
        with open(a.output, "wb") as out:
            generate(size, a.seed, out, a.dense, a.macros)
    else:
        generate(size, a.seed, sys.stdout.buffer, a.dense, a.macros)


if __name__ == "__main__":
    main()

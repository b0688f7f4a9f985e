// The vocabulary of today's LaTeX that -x adds to the built-in tables: rows
// entered after those of tables.cpp, so that a row of the same name here
// takes the place of the built-in one.
//
// Chosen by use: every command and environment that makes up at least 0.1%
// of the unknown uses over TeX Live's documentation sources (counted by
// scripts/unknowns.py), and the LaTeX2e fonts, math, layout, verbatim and
// link commands whatever their count.  Template codes as in tables.cpp.

#include "tables.h"

namespace {

// Links and names: a braced argument read as it stands.
const char RAW_ARG[] = "%(V){";
// What only shapes the page: nothing to convert.
const char NOTHING[] = "";
const char DROP_ONE[] = "%x";
const char DROP_TWO[] = "%x%x";
const char SKIP_WHITE[] = "% ";
// A length of TeX's, and the value given it after it.
const char LENGTH[] = "%(W)=";
// The argument in the fixed-width font.
const char FIXED_ARG[] = "%ft%p%f0";
// A command name in the fixed-width font: a backslash before the argument,
// read as it stands (names of expl3 hold '_' and ':'), "\\_" as '_'.
const char FIXED_CMD[] = "%ft\\\\%f0%(V){e";
// A placeholder of a package manual: the argument in italics, in angle brackets.
const char META[] = "%fI\\<%p\\>%f0";
// Math alphabets: the letters upright, not as variables.
const char MATH_UPRIGHT[] = "%fT%=p%p%@%f0";
// Bold letters upright: the character set has no blackboard or bold symbols.
const char MATH_BOLD[] = "%fB%=p%p%@%f0";
const char FRACTION[] = "(%p)/(%p)";
// A beamer command shown on some slides only: every slide is printed, so its
// text stays and the overlay goes.
const char ON_SLIDES[] = "%O<%p";
// \maketitle's: the title, then the author and the institute.
const char TITLE_PAGE[] = "%I1%n%I2%n% ";
// A block's title, with an overlay before or after it, leads its paragraph.
const char BLOCK[] = "%O<%T%{%fB%p%f0%O< % ";

}  // namespace

const cmd_entry extended_commands[] = {
    // Text fonts: each attribute changes alone, as LaTeX's series, shape
    // and family do.
    {"\\emph",       "%sE%p%f0"},
    {"\\em",         "% %sE"},
    {"\\textbf",     "%sB%p%f0"},
    {"\\textit",     "%sI%p%f0"},
    {"\\textsl",     "%sA%p%f0"},
    {"\\textup",     "%sR%p%f0"},
    {"\\textmd",     "%sM%p%f0"},
    {"\\texttt",     FIXED_ARG},
    {"\\textsf",     "%fs%p%f0"},
    {"\\textsc",     "%fs%p%f0"},
    {"\\textrm",     "%fr%p%f0"},
    {"\\textnormal", "%fT%p%f0"},
    {"\\bfseries",   "% %sB"},
    {"\\mdseries",   "% %sM"},
    {"\\itshape",    "% %sI"},
    {"\\slshape",    "% %sA"},
    {"\\upshape",    "% %sR"},
    {"\\ttfamily",   "% %ft"},
    {"\\sffamily",   "% %fs"},
    {"\\scshape",    "% %fs"},
    {"\\rmfamily",   "% %fr"},
    {"\\normalfont", "% %fT"},
    // Characters and logos
    {"\\textbackslash", "%fT\\\\%f0"},
    {"\\LaTeXe",        "%fTL%sHA%sNT%sLE%sNX2%fS\\x65 %f0"},
    {"\\LuaTeX",        "%fTLuaT%sLE%sNX%f0"},
    {"\\LuaLaTeX",      "%fTLuaL%sHA%sNT%sLE%sNX%f0"},
    {"\\XeTeX",         "%fTXeT%sLE%sNX%f0"},
    {"\\XeLaTeX",       "%fTXeL%sHA%sNT%sLE%sNX%f0"},
    {"\\pdfTeX",        "%fTpdfT%sLE%sNX%f0"},
    {"\\pdfLaTeX",      "%fTpdfL%sHA%sNT%sLE%sNX%f0"},
    {"\\BibTeX",        "%fTBibT%sLE%sNX%f0"},
    {"\\latex",         "%fTL%sHA%sNT%sLE%sNX%f0"},
    {"\\eTeX",          "%fS\\x65 %fT-T%sLE%sNX%f0"},
    {"\\ConTeXt",       "%fTConT%sLE%sNXt%f0"},
    {"\\MF",            "METAFONT"},
    {"\\MP",            "METAPOST"},
    {"\\hologo",        "%p"},
    {"\\dots",          "..."},
    {"\\cdots",         "..."},
    {"\\enquote",       "%fT\\xd2 %f0%p%fT\\xd3 %f0"},
    {"\\space",         " "},
    {"\\quad",          "\\x14 "},
    {"\\qquad",         "\\x14 \\x14 "},
    {"\\tikzname",      "Ti%fIk%f0Z"},
    {"\\pgfname",       "%fspgf%f0"},
    {"\\circ",          "%fS\\xb0 %f0"},
    {"\\le",            "%fS\\xa3 %f0"},
    {"\\ge",            "%fS\\xb3 %f0"},
    {"\\ne",            "%fS\\xb9 %f0"},
    {"\\to",            "%fS\\xae %f0"},
    {"\\char",          DROP_ONE},
    // Math
    {"\\frac",          FRACTION},
    {"\\dfrac",         FRACTION},
    {"\\tfrac",         FRACTION},
    {"\\cfrac",         FRACTION},
    {"\\sqrt",          "%fS\\xd6 %f0%o%p"},
    {"\\mathbf",        MATH_BOLD},
    {"\\mathrm",        MATH_UPRIGHT},
    {"\\mathit",        "%fI%p%f0"},
    {"\\mathsf",        "%fV%=p%p%@%f0"},
    {"\\mathtt",        "%fC%=p%p%@%f0"},
    {"\\mathcal",       MATH_UPRIGHT},
    {"\\text",          MATH_UPRIGHT},
    {"\\operatorname",  MATH_UPRIGHT},
    // Links, pictures, colour and boxes
    {"\\url",             "%(V)|"},
    {"\\nolinkurl",       RAW_ARG},
    {"\\href",            "%(V){-%p"},
    {"\\hyperref",        "%o%p"},
    {"\\includegraphics", "%*%[G%(V){%]G"},
    // The epsf and psfig packages' graphics: the argument stays the text
    // it is where the output has no frames
    {"\\epsfig",          "%[E%p%]G"},
    {"\\psfig",           "%[E%p%]G"},
    {"\\epsffile",        "%[p%p%]G"},
    {"\\epsfbox",         "%[p%p%]G"},
    {"\\epsfxsize",       "%[x"},
    {"\\epsfysize",       "%[y"},
    {"\\graphicspath",    "%(U)"},
    {"\\color",           "%o%x"},
    {"\\textcolor",       "%o%x%p"},
    {"\\colorbox",        "%o%x%p"},
    {"\\fcolorbox",       "%o%x%x%p"},
    {"\\texorpdfstring",  "%p%x"},
    {"\\ding",            DROP_ONE},
    {"\\adjustbox",       "%x%p"},
    // References, citations and footnotes as LaTeX prints them; what the
    // document numbers, counted as its class does
    {"\\label",         "%(H)l"},
    {"\\ref",           "%(J)r"},
    {"\\eqref",         "%(J)e"},
    {"\\pageref",       "%(J)g"},
    {"\\autoref",       "%(J)a"},
    {"\\cref",          "%(J)c"},
    {"\\Cref",          "%(J)C"},
    {"\\nameref",       "%(J)n"},
    {"\\cite",          "%(P)c"},
    {"\\citep",         "%(P)p"},
    {"\\citet",         "%(P)t"},
    {"\\citeauthor",    "%(P)a"},
    {"\\citeyear",      "%(P)y"},
    {"\\bibitem",       "%(P)b"},
    {"\\bibliography",  "%(P)B"},
    {"\\bibliographystyle", DROP_ONE},
    {"\\newtheorem",      "%(H)t"},
    {"\\newtheorem*",     "%(H)u"},
    {"\\PaxdocTheorem",   "%(H)h"},
    {"\\PaxdocEndTheorem", "%(H)H%T"},
    {"\\footnote",      "%(Y)n"},
    {"\\footnotemark",  "%(Y)m"},
    {"\\footnotetext",  "%(Y)t"},
    {"\\chapter",       "%(H)1%o%<M1Heading>%p%<B1Text>"},
    {"\\section",       "%(H)2%o%<M2Heading>%p%<B1Text>"},
    {"\\subsection",    "%(H)3%o%<M3Heading>%p%<B1Text>"},
    {"\\subsubsection", "%(H)4%o%<M4Heading>%p%<B1Text>"},
    {"\\appendix",      "%(H)A%(X)"},
    {"\\nonumber",      "%(H)n"},
    {"\\notag",         "%(H)n"},
    // The document's counters and the built-in ones counted above
    {"\\newcounter",     "%(H)k"},
    {"\\setcounter",     "%(H)s"},
    {"\\addtocounter",   "%(H)a"},
    {"\\stepcounter",    "%(H)S"},
    {"\\refstepcounter", "%(H)R"},
    {"\\value",          "%(H)v"},
    {"\\arabic",         "%(H)fa"},
    {"\\roman",          "%(H)fr"},
    {"\\Roman",          "%(H)fR"},
    {"\\alph",           "%(H)fl"},
    {"\\Alph",           "%(H)fL"},
    // Verbatim text in the running text, and the characters that begin it
    {"\\lstinline", "%(V)[|"},
    {"\\Verb",      "%(V)["},
    {"\\MakeShortVerb",     "%(K)"},
    {"\\DefineShortVerb",   "%(K)"},
    {"\\DeleteShortVerb",   "%(K)-"},
    {"\\UndefineShortVerb", "%(K)-"},
    // Captions converted like the text around them; a sub-figure's caption
    // is its optional argument, which stays as text
    {"\\caption", "%(H)c%o%(C)p"},
    {"\\subfloat",  NOTHING},
    {"\\subfigure", NOTHING},
    {"\\subtable",  NOTHING},
    // Dates and letters, in the document's language
    {"\\usepackage",     "%(G)p"},
    {"\\selectlanguage", "%(G)s"},
    {"\\today",          "%(T)t"},
    {"\\date",           "%(T)d"},
    {"\\opening",        "%I1%n%n%(T)o%n%I3%n%<B1Text><SpaceBefore 24pt>%p%n%T"},
    {"\\cc",             "%n%(G)c%p%n"},
    {"\\encl",           "%n%(G)e%p%n"},
    // Markup of package manuals
    {"\\meta",         META},
    {"\\marg",         "%fC{%f0%fI\\<%p\\>%fC}%f0"},
    {"\\oarg",         "%fC[%f0%fI\\<%p\\>%fC]%f0"},
    {"\\cs",           FIXED_CMD},
    {"\\cmd",          RAW_ARG},
    {"\\tn",           FIXED_CMD},
    {"\\cn",           FIXED_CMD},
    {"\\command",      FIXED_CMD},
    {"\\refCom",       FIXED_CMD},
    {"\\tkzcname",     FIXED_CMD},
    {"\\code",         "%(V){e"},
    {"\\opt",          FIXED_ARG},
    {"\\env",          FIXED_ARG},
    {"\\class",        FIXED_ARG},
    {"\\refKey",       FIXED_ARG},
    {"\\docValue",     FIXED_ARG},
    {"\\tkzname",      FIXED_ARG},
    {"\\DescribeMacro", "%ft%p%f0 "},
    {"\\pkg",          "%fs%p%f0"},
    {"\\mvar",         "%fI%p%f0"},
    {"\\BS",           "%fC\\\\%f0"},
    {"\\acro",         "%p"},
    {"\\hlstd",        "%p"},
    {"\\hlopt",        "%p"},
    {"\\RDD",          "%p"},
    {"\\TOline",       "%p\\t%p\\t%p"},
    {"\\SI",           "%o%p %p"},
    {"\\glossary",     DROP_ONE},
    {"\\DoNotIndex",   "%(V){e-"},
    {"\\glossarycmd",  DROP_ONE},
    // Algorithms: the keywords that algorithmic, algpseudocode and
    // pseudocode print, in bold, with the condition of a construct that
    // takes one between them; a statement of the first two begins its line
    {"\\IF",           "%sBif%f0 %{%p %sBthen%f0"},
    {"\\THEN",         "%sBthen%f0"},
    {"\\ELSE",         "%sBelse%f0"},
    {"\\ELSEIF",       "%sBelse if%f0"},
    {"\\ELSIF",        "%T%sBelse if%f0 %{%p %sBthen%f0"},
    {"\\ENDIF",        "%T%sBend if%f0"},
    {"\\WHILE",        "%sBwhile%f0 %{%p %sBdo%f0"},
    {"\\DO",           "%sBdo%f0"},
    {"\\ENDWHILE",     "%T%sBend while%f0"},
    {"\\FOR",          "%sBfor%f0 %{%p %sBdo%f0"},
    {"\\FORALL",       "%sBfor all%f0 %{%p %sBdo%f0"},
    {"\\ENDFOR",       "%T%sBend for%f0"},
    {"\\TO",           "%sBto%f0"},
    {"\\REPEAT",       "%sBrepeat%f0"},
    {"\\UNTIL",        "%sBuntil%f0"},
    {"\\LOOP",         "%sBloop%f0"},
    {"\\ENDLOOP",      "%T%sBend loop%f0"},
    {"\\RETURN",       "%sBreturn%f0 %{%p"},
    {"\\OUTPUT",       "%sBoutput%f0 %{%p"},
    {"\\LOCAL",        "%sBlocal%f0 %{%p"},
    {"\\GLOBAL",       "%sBglobal%f0 %{%p"},
    {"\\EXTERNAL",     "%sBexternal%f0 %{%p"},
    {"\\COMMENT",      "%sBcomment:%f0 %{%p"},
    {"\\EXIT",         "%sBexit%f0"},
    {"\\AND",          "%sBand%f0"},
    {"\\OR",           "%sBor%f0"},
    {"\\NOT",          "%sBnot%f0"},
    {"\\FOREACH",      "%sBfor each%f0 %{%p %sBdo%f0"},
    {"\\MAIN",         "%T%sBmain%f0"},
    {"\\ENDMAIN",      "%T"},
    {"\\PROCEDURE",    "%T%sBprocedure%f0 %{%fs%p%f0(%p)"},
    {"\\ENDPROCEDURE", "%T"},
    {"\\CALL",         "%{%fs%p%f0(%p)"},
    {"\\GETS",         "%fS\\xac %f0"},
    {"\\TRUE",         "%sBtrue%f0"},
    {"\\FALSE",        "%sBfalse%f0"},
    {"\\STATE",        "%T"},
    {"\\REQUIRE",      "%T%sBRequire:%f0"},
    {"\\ENSURE",       "%T%sBEnsure:%f0"},
    {"\\State",        "%T"},
    {"\\Statex",       "%T"},
    {"\\If",           "%T%sBif%f0 %{%p %sBthen%f0"},
    {"\\ElsIf",        "%T%sBelse if%f0 %{%p %sBthen%f0"},
    {"\\Else",         "%T%sBelse%f0"},
    {"\\EndIf",        "%T%sBend if%f0"},
    {"\\While",        "%T%sBwhile%f0 %{%p %sBdo%f0"},
    {"\\EndWhile",     "%T%sBend while%f0"},
    {"\\For",          "%T%sBfor%f0 %{%p %sBdo%f0"},
    {"\\ForAll",       "%T%sBfor all%f0 %{%p %sBdo%f0"},
    {"\\EndFor",       "%T%sBend for%f0"},
    {"\\Repeat",       "%T%sBrepeat%f0"},
    {"\\Until",        "%T%sBuntil%f0 "},
    {"\\Loop",         "%T%sBloop%f0"},
    {"\\EndLoop",      "%T%sBend loop%f0"},
    {"\\Function",     "%T%sBfunction%f0 %{%fs%p%f0(%p)"},
    {"\\EndFunction",  "%T%sBend function%f0"},
    {"\\Procedure",    "%T%sBprocedure%f0 %{%fs%p%f0(%p)"},
    {"\\EndProcedure", "%T%sBend procedure%f0"},
    {"\\Return",       "%sBreturn%f0 %{%p"},
    {"\\Require",      "%T%sBRequire:%f0"},
    {"\\Ensure",       "%T%sBEnsure:%f0"},
    {"\\Call",         "%{%fs%p%f0(%p)"},
    // Layout: lengths, rules, spacing, lists of contents, alignment
    {"\\setlength",        DROP_TWO},
    {"\\addtolength",      DROP_TWO},
    {"\\newlength",        DROP_ONE},
    // Lengths: a value given them goes with them
    {"\\linewidth",        LENGTH},
    {"\\textwidth",        LENGTH},
    {"\\textheight",       LENGTH},
    {"\\columnwidth",      LENGTH},
    {"\\parindent",        LENGTH},
    {"\\parskip",          LENGTH},
    {"\\baselineskip",     LENGTH},
    {"\\fboxsep",          LENGTH},
    {"\\fboxrule",         LENGTH},
    {"\\itemsep",          LENGTH},
    {"\\unitlength",       LENGTH},
    {"\\overfullrule",     LENGTH},
    {"\\lineskip",         LENGTH},
    {"\\lineskiplimit",    LENGTH},
    {"\\hsize",            LENGTH},
    {"\\vsize",            LENGTH},
    {"\\tabcolsep",        LENGTH},
    {"\\arraycolsep",      LENGTH},
    {"\\arrayrulewidth",   LENGTH},
    {"\\columnsep",        LENGTH},
    {"\\parsep",           LENGTH},
    {"\\topsep",           LENGTH},
    {"\\leftmargin",       LENGTH},
    {"\\labelwidth",       LENGTH},
    {"\\labelsep",         LENGTH},
    {"\\jot",              LENGTH},
    {"\\kern",             LENGTH},
    {"\\hskip",            "%(W)= "},
    {"\\vskip",            LENGTH},
    {"\\hrule",            "%(W)r"},
    {"\\vrule",            "%(W)r"},
    // Boxes of TeX's: the size they are given goes
    {"\\hbox",             "%(W)b%=p%fT%p%f0%@"},
    {"\\vbox",             "%(W)b"},
    {"\\vtop",             "%(W)b"},
    {"\\tableofcontents",  SKIP_WHITE},
    {"\\listoffigures",    SKIP_WHITE},
    {"\\listoftables",     SKIP_WHITE},
    {"\\centering",        SKIP_WHITE},
    {"\\raggedright",      SKIP_WHITE},
    {"\\raggedleft",       SKIP_WHITE},
    {"\\multicolumn",      "%(M)"},
    {"\\extracolsep",      DROP_ONE},
    {"\\endhead",          "%]h"},
    {"\\endfirsthead",     "%]F"},
    {"\\endfoot",          "%]o"},
    {"\\endlastfoot",      "%]L"},
    {"\\toprule",          NOTHING},
    {"\\midrule",          "%]m"},
    {"\\bottomrule",       NOTHING},
    {"\\hfill",            " "},
    {"\\hfil",             " "},
    {"\\vfill",            "%n%n% "},
    {"\\newblock",         " "},
    {"\\usetikzlibrary",   DROP_ONE},
    {"\\tikzset",          DROP_ONE},
    {"\\tikz",             "%o"},
    {"\\pgfpoint",         DROP_TWO},
    {"\\pgfusepath",       DROP_ONE},
    {"\\pgfmathparse",     DROP_ONE},
    {"\\pdfglyphtounicode", DROP_TWO},
    {"\\chemfig",          "%p"},
    // Drawing commands of pictures: their options are dropped, their text
    // (node text) converts
    {"\\draw",        "%o"},
    {"\\node",        "%o"},
    {"\\fill",        "%o"},
    {"\\path",        "%o"},
    {"\\coordinate",  "%o"},
    {"\\filldraw",    "%o"},
    {"\\clip",        "%o"},
    {"\\foreach",     NOTHING},
    {"\\put",         NOTHING},
    {"\\anchor",      NOTHING},
    {"\\graph",       NOTHING},
    {"\\pic",         NOTHING},
    {"\\arrow",       NOTHING},
    {"\\psline",      NOTHING},
    {"\\datavisualization", NOTHING},
    {"\\pgf",         NOTHING},
    {"\\pgfmathresult", NOTHING},
    {"\\tkzGetPoint", NOTHING},
    {"\\tkzDefPoint", NOTHING},
    {"\\tkzLabelPoints", NOTHING},
    {"\\tkzDrawPoints", NOTHING},
    {"\\MilLand",     NOTHING},
    {"\\istroot",     NOTHING},
    {"\\istb",        NOTHING},
    {"\\endist",      NOTHING},
    {"\\obj",         NOTHING},
    {"\\mor",         NOTHING},
    {"\\arrowexample", NOTHING},
    {"\\x",           NOTHING},
    {"\\y",           NOTHING},
    // Next in use after the measured ones: starred forms the plain rows
    // convert, boxes, accents of math, and more of TeX's own commands
    {"\\vspace*",      "%(S)"},
    {"\\hspace*",      "%x "},
    {"\\centerline",   "%p"},
    {"\\scalebox",     "%x%o%p"},
    {"\\rule",         "%o%x%x"},
    {"\\strut",        NOTHING},
    {"\\vec",          "%p"},
    {"\\hat",          "%p"},
    {"\\ensuremath",   "%=m%p%@"},
    {"\\langle",       "%fS\\xe1 %f0"},
    {"\\textlangle",   "%fS\\xe1 %f0"},
    {"\\textrangle",   "%fS\\xf1 %f0"},
    {"\\rangle",       "%fS\\xf1 %f0"},
    {"\\vref",         "%(J)r"},
    {"\\definecolor",  "%o%x%x%x"},
    {"\\RequirePackage", "%o%x"},
    {"\\changes",      "%p %p %p"},
    {"\\file",         FIXED_ARG},
    {"\\xspace",       NOTHING},
    {"\\ifx",          NOTHING},
    {"\\ifnum",        NOTHING},
    // TeX's own commands and switches of a document's code
    {"\\iffalse",      "%(Q)"},
    {"\\fi",           NOTHING},
    {"\\else",         NOTHING},
    {"\\relax",        NOTHING},
    {"\\expandafter",  NOTHING},
    {"\\string",       NOTHING},
    {"\\the",          DROP_ONE},
    {"\\endinput",     NOTHING},
    {"\\l",            NOTHING},
    {"\\declare",      NOTHING},
    {"\\AC",           NOTHING},
    {"\\NC",           NOTHING},
    {"\\red",          NOTHING},
    {"\\pstart",       "%n%n"},
    {"\\pend",         "%n%n"},
    // Text symbols: the character set's own characters
    {"\\textbullet",          "\\xa5 "},
    {"\\texttrademark",       "\\xaa "},
    {"\\textregistered",      "\\xa8 "},
    {"\\textcopyright",       "\\xa9 "},
    {"\\textless",            "\\<"},
    {"\\textgreater",         "\\>"},
    {"\\guillemotleft",       "\\xc7 "},
    {"\\guillemotright",      "\\xc8 "},
    {"\\guilsinglleft",       "\\xdc "},
    {"\\guilsinglright",      "\\xdd "},
    {"\\textquotedblleft",    "\\xd2 "},
    {"\\textquotedblright",   "\\xd3 "},
    {"\\textquoteleft",       "\\xd4 "},
    {"\\textquoteright",      "\\xd5 "},
    {"\\quotedblbase",        "\\xe3 "},
    {"\\quotesinglbase",      "\\xe2 "},
    {"\\textdegree",          "\\xa1 "},
    {"\\degree",              "\\xa1 "},
    {"\\textpm",              "\\xb1 "},
    {"\\textmu",              "\\xb5 "},
    {"\\texttimes",           "\\xb0 "},
    {"\\textdiv",             "\\xd6 "},
    {"\\texteuro",            "\\xf5 "},
    {"\\euro",                "\\xf5 "},
    {"\\textcurrency",        "\\xdb "},
    {"\\textcent",            "\\xa2 "},
    {"\\textsterling",        "\\xa3 "},
    {"\\textyen",             "\\xb4 "},
    {"\\textsection",         "\\xa4 "},
    {"\\textparagraph",       "\\xa6 "},
    {"\\textdagger",          "\\xa0 "},
    {"\\textdaggerdbl",       "\\xe0 "},
    {"\\textperthousand",     "\\xe4 "},
    {"\\textellipsis",        "\\xc9 "},
    {"\\textendash",          "\\xd0 "},
    {"\\textemdash",          "\\xd1 "},
    {"\\textexclamdown",      "\\xc1 "},
    {"\\textquestiondown",    "\\xc0 "},
    {"\\textonequarter",      "\\xb9 "},
    {"\\textonehalf",         "\\xba "},
    {"\\textthreequarters",   "\\xbd "},
    {"\\textonesuperior",     "\\xb6 "},
    {"\\texttwosuperior",     "\\xb7 "},
    {"\\textthreesuperior",   "\\xb8 "},
    {"\\textordfeminine",     "\\xbb "},
    {"\\textordmasculine",    "\\xbc "},
    {"\\textperiodcentered",  "\\xe1 "},
    {"\\textlnot",            "\\xc2 "},
    {"\\textflorin",          "\\xc4 "},
    {"\\textbar",             "|"},
    {"\\textasciitilde",      "~"},
    {"\\textasciicircum",     "^"},
    {"\\textunderscore",      "_"},
    {"\\textasteriskcentered", "*"},
    {"\\textsuperscript",     "%sH%p%f0"},
    {"\\textsubscript",       "%sL%p%f0"},
    // Accents the character set holds in part or not at all: the letter
    // alone where it lacks the accented one
    {"\\r",            "%(A)r"},
    {"\\k",            "%(A)k"},
    // Math: delimiters, relations, operators, accents and styles
    {"\\lvert",        "|"},
    {"\\rvert",        "|"},
    {"\\lVert",        "||"},
    {"\\rVert",        "||"},
    {"\\vert",         "|"},
    {"\\Vert",         "||"},
    {"\\mid",          "%fS\\x7c %f0"},
    {"\\lfloor",       "%fS\\xeb %f0"},
    {"\\rfloor",       "%fS\\xfb %f0"},
    {"\\lceil",        "%fS\\xe9 %f0"},
    {"\\rceil",        "%fS\\xf9 %f0"},
    {"\\lbrack",       "["},
    {"\\rbrack",       "]"},
    {"\\equiv",        "%fS\\xba %f0"},
    {"\\sim",          "%fS\\x7e %f0"},
    {"\\simeq",        "%fS\\x40 %f0"},
    {"\\perp",         "%fS\\x5e %f0"},
    {"\\bot",          "%fS\\x5e %f0"},
    {"\\parallel",     "||"},
    {"\\notin",        "%fS\\xcf %f0"},
    {"\\subsetneq",    "%fS\\xcc %f0"},
    {"\\leqslant",     "%fS\\xa3 %f0"},
    {"\\geqslant",     "%fS\\xb3 %f0"},
    {"\\ll",           "\\<\\<"},
    {"\\gg",           "\\>\\>"},
    {"\\coloneqq",     ":="},
    {"\\colon",        ":"},
    {"\\mapsto",       "%fS\\xae %f0"},
    {"\\gets",         "%fS\\xac %f0"},
    {"\\hookrightarrow", "%fS\\xae %f0"},
    {"\\iff",          "%fS\\xdb %f0"},
    {"\\implies",      "%fS\\xde %f0"},
    {"\\impliedby",    "%fS\\xdc %f0"},
    {"\\land",         "%fS\\xd9 %f0"},
    {"\\lor",          "%fS\\xda %f0"},
    {"\\lnot",         "%fS\\xd8 %f0"},
    {"\\therefore",    "%fS\\x5c %f0"},
    {"\\varnothing",   "%fS\\xc6 %f0"},
    {"\\prime",        "%fS\\xa2 %f0"},
    {"\\wp",           "%fS\\xc3 %f0"},
    {"\\surd",         "%fS\\xd6 %f0"},
    {"\\cdotp",        "%fS\\xd7 %f0"},
    {"\\iint",         "%fS\\xf2 \\xf2 %f0"},
    {"\\oint",         "%fS\\xf2 %f0"},
    {"\\bigcup",       "%fS\\xc8 %f0"},
    {"\\bigcap",       "%fS\\xc7 %f0"},
    {"\\sqcup",        "%fS\\xc8 %f0"},
    {"\\sqcap",        "%fS\\xc7 %f0"},
    {"\\uplus",        "%fS\\xc8 %f0"},
    {"\\bigoplus",     "%fS\\xc5 %f0"},
    {"\\bigotimes",    "%fS\\xc4 %f0"},
    {"\\bigvee",       "%fS\\xda %f0"},
    {"\\bigwedge",     "%fS\\xd9 %f0"},
    {"\\ell",          "l"},
    {"\\hbar",         "h"},
    {"\\dotsc",        "..."},
    {"\\dotsb",        "..."},
    {"\\dotsm",        "..."},
    {"\\vdots",        ":"},
    {"\\ddots",        "..."},
    {"\\lim",          "%fT%=plim%@%f0"},
    {"\\liminf",       "%fT%=pliminf%@%f0"},
    {"\\limsup",       "%fT%=plimsup%@%f0"},
    {"\\exp",          "%fT%=pexp%@%f0"},
    {"\\inf",          "%fT%=pinf%@%f0"},
    {"\\det",          "%fT%=pdet%@%f0"},
    {"\\ker",          "%fT%=pker%@%f0"},
    {"\\deg",          "%fT%=pdeg%@%f0"},
    {"\\dim",          "%fT%=pdim%@%f0"},
    {"\\Pr",           "%fT%=pPr%@%f0"},
    {"\\mathbb",       MATH_BOLD},
    {"\\boldsymbol",   MATH_BOLD},
    {"\\bm",           MATH_BOLD},
    {"\\mathfrak",     MATH_UPRIGHT},
    {"\\mathscr",      MATH_UPRIGHT},
    {"\\mathbin",      "%p"},
    {"\\mathrel",      "%p"},
    {"\\mathop",       "%p"},
    {"\\mathord",      "%p"},
    {"\\tilde",        "%p"},
    {"\\bar",          "%p"},
    {"\\dot",          "%p"},
    {"\\ddot",         "%p"},
    {"\\breve",        "%p"},
    {"\\check",        "%p"},
    {"\\acute",        "%p"},
    {"\\grave",        "%p"},
    {"\\mathring",     "%p"},
    {"\\widehat",      "%p"},
    {"\\widetilde",    "%p"},
    {"\\overline",     "%p"},
    {"\\underbrace",   "%p"},
    {"\\overbrace",    "%p"},
    {"\\substack",     "%p"},
    {"\\overset",      "%p%p"},
    {"\\underset",     "%p%p"},
    {"\\stackrel",     "%p%p"},
    {"\\binom",        "(%p %p)"},
    {"\\dbinom",       "(%p %p)"},
    {"\\tbinom",       "(%p %p)"},
    {"\\xrightarrow",  "%fS\\xae %f0%o%p"},
    {"\\xleftarrow",   "%fS\\xac %f0%o%p"},
    {"\\tag",          "%* (%p)"},
    {"\\intertext",    " %=p%p%@ "},
    {"\\phantom",      DROP_ONE},
    {"\\hphantom",     DROP_ONE},
    {"\\vphantom",     DROP_ONE},
    {"\\smash",        "%o%p"},
    {"\\limits",       NOTHING},
    {"\\nolimits",     NOTHING},
    {"\\displaystyle", NOTHING},
    {"\\textstyle",    NOTHING},
    {"\\scriptstyle",  NOTHING},
    {"\\mathstrut",    NOTHING},
    {"\\big",          NOTHING},
    {"\\Big",          NOTHING},
    {"\\bigg",         NOTHING},
    {"\\Bigg",         NOTHING},
    {"\\bigl",         NOTHING},
    {"\\bigr",         NOTHING},
    {"\\Bigl",         NOTHING},
    {"\\Bigr",         NOTHING},
    {"\\biggl",        NOTHING},
    {"\\biggr",        NOTHING},
    {"\\Biggl",        NOTHING},
    {"\\Biggr",        NOTHING},
    // Tables: the rules of booktabs, and the text of a cell that spans rows
    {"\\cmidrule",     "%o%O(%x"},
    {"\\addlinespace", "%o"},
    {"\\specialrule",  "%x%x%x"},
    {"\\multirow",     "%[m%o%x%o%x%o%p"},
    // Beamer: a title page, frame titles as headings, overlays dropped
    {"\\frame",        "%O<%o%p"},
    {"\\titlepage",    TITLE_PAGE},
    {"\\title",        "%o%(E)<*title>"},
    {"\\author",       "%o%(E)<*author>"},
    {"\\institute",    "%o%(E)<*institute>"},
    {"\\frametitle",   "%O<%o%<M3Heading>%p%T"},
    {"\\framesubtitle", "%O<%<M4Heading>%p%T"},
    {"\\item",         "%O<%(H)i%(I)%n"},
    {"\\only",         "%O<%p%O<"},
    {"\\uncover",      ON_SLIDES},
    {"\\visible",      ON_SLIDES},
    {"\\invisible",    ON_SLIDES},
    {"\\alert",        ON_SLIDES},
    {"\\structure",    ON_SLIDES},
    {"\\onslide",      "%O<"},
    {"\\pause",        "%o"},
    {"\\againframe",   "%O<%o%x"},
    {"\\column",       "%o%x"},
    {"\\usetheme",     "%o%x"},
    {"\\usecolortheme", "%o%x"},
    {"\\usefonttheme", "%o%x"},
    {nullptr, nullptr},
};

// Base letter, accent character: the letters of the character set that the
// built-in accent rows leave out.
const cmd_entry extended_accent_tab[] = {
    {"Ar", "\\x81 "},
    {"ar", "\\x8c "},
    {"Sv", "\\xb3 "},
    {"sv", "\\xf0 "},
    {"Zv", "\\xfa "},
    {"zv", "\\xfe "},
    {"Y'", "\\xc5 "},
    {"y'", "\\xc6 "},
    {nullptr, nullptr},
};

// A backslash and one other character, beyond the built-in ones.
const cmd_entry extended_slash_chars[] = {
    // The italic correction and the end of a sentence: nothing to print
    {"\\/", ""},
    {"\\@", ""},
    {"\\|", "||"},
    // A row of numbered equations is counted
    {"\\\\", "%(H)r%*%o%]R%n%&%[R"},
    // A tab stop of a tabbing environment ends a cell of its table
    {"\\>", "%?a%]s%\b\\t%!"},
    {nullptr, nullptr},
};

const cmd_entry extended_untranslated = {"", "%U"};
const cmd_entry extended_unmatched = {"", ""};
const cmd_entry extended_short_verb = {"", "%(V)="};

const env_entry extended_environments[] = {
    // What LaTeX numbers, counted where it begins; a label in it takes its
    // number, and the number before comes back where it ends
    {"equation",        "%(H)e%T",                                "%(H)E%n",          "<Equation>", ' ', 'P', 0},
    {"eqnarray",        "%(H)e%T",                                "%(H)E%n",          "<Equation>", ' ', 'P', 3},
    {"figure",          "%(H)F%o%n%D9%[I%n",                      "%(H)/%n%]I%D0%I9", "<B1Text>",   ' ', 'P', 2},
    {"figure*",         "%(H)F%o%n%D9%[I%n",                      "%(H)/%n%]I%D0%I9", "<B1Text>",   ' ', 'P', 2},
    {"table",           "%(H)T%o%D9%[T%n",                        "%(H)/%n%]T%D0%I9", "<B1Text>",   ' ', 'P', 2},
    {"table*",          "%(H)T%o%D9%[T%n",                        "%(H)/%n%]T%D0%I9", "<B1Text>",   ' ', 'P', 2},
    {"enumerate",       "%(H)B%T%(L)+",                           "%(H)b%(L)-",       "<LM1>",      'N', 'H', 2},
    {"thebibliography", "%(P)h",                                  "%n",               "<B2Text>",   'N', 'H', 4},
    // amsmath displays, converted as eqnarray; the pieces inside a display
    // keep its paragraph
    {"align",      "%(H)e%T", "%(H)E%n", "<Equation>", ' ', 'P', 3},
    {"align*",     "%T", "%n", "<Equation>", ' ', 'P', 3},
    {"gather",     "%(H)e%T", "%(H)E%n", "<Equation>", ' ', 'P', 3},
    {"gather*",    "%T", "%n", "<Equation>", ' ', 'P', 3},
    {"multline",   "%(H)e%T", "%(H)E%n", "<Equation>", ' ', 'P', 3},
    {"multline*",  "%T", "%n", "<Equation>", ' ', 'P', 3},
    {"flalign",    "%(H)e%T", "%(H)E%n", "<Equation>", ' ', 'P', 3},
    {"flalign*",   "%T", "%n", "<Equation>", ' ', 'P', 3},
    {"alignat",    "%(H)e%x%T", "%(H)E%n", "<Equation>", ' ', 'P', 3},
    {"alignat*",   "%x%T", "%n", "<Equation>", ' ', 'P', 3},
    {"split",      "", "", nullptr, ' ', 'P', 3},
    {"aligned",    "%o", "", nullptr, ' ', 'P', 3},
    {"gathered",   "%o", "", nullptr, ' ', 'P', 3},
    {"cases",      "", "", nullptr, ' ', 'P', 3},
    {"matrix",     "", "", nullptr, ' ', 'P', 3},
    {"pmatrix",    "", "", nullptr, ' ', 'P', 3},
    {"bmatrix",    "", "", nullptr, ' ', 'P', 3},
    {"vmatrix",    "", "", nullptr, ' ', 'P', 3},
    {"Vmatrix",    "", "", nullptr, ' ', 'P', 3},
    {"Bmatrix",    "", "", nullptr, ' ', 'P', 3},
    {"smallmatrix", "", "", nullptr, ' ', 'P', 3},
    {"dcases",     "", "", nullptr, ' ', 'P', 3},
    {"rcases",     "", "", nullptr, ' ', 'P', 3},
    {"alignedat",  "%o%x", "", nullptr, ' ', 'P', 3},
    {"equation*",  "%T", "%n", "<Equation>", ' ', 'P', 0},
    // Tables of today's packages, converted as tabular: the width and the
    // column format dropped
    {"tabularx",       "%[w%x%o%x%T", "%]t%n", "<ETable>", ' ', 'P', 4},
    {"tabulary",       "%[w%x%o%x%T", "%]t%n", "<ETable>", ' ', 'P', 4},
    {"longtable",      "%[t%o%x%T",   "%]t%n", "<ETable>", ' ', 'P', 4},
    {"longtable*",     "%[t%o%x%T",   "%]t%n", "<ETable>", ' ', 'P', 4},
    {"supertabular",   "%[t%x%T",     "%]t%n", "<ETable>", ' ', 'P', 4},
    {"supertabular*",  "%[w%x%x%T",   "%]t%n", "<ETable>", ' ', 'P', 4},
    {"mpsupertabular", "%[t%x%T",     "%]t%n", "<ETable>", ' ', 'P', 4},
    {"tabbing",        "%[b%T",       "%]t%n", "<ETable>", ' ', 'P', 4},
    // Verbatim packages: read as they stand up to their own end; the rest of
    // the line that begins them holds options
    {"lstlisting",  "%T%L", "%n", "<Code>", 'P', 'P', 1},
    {"Verbatim",    "%T%L", "%n", "<Code>", 'P', 'P', 1},
    {"BVerbatim",   "%T%L", "%n", "<Code>", 'P', 'P', 1},
    {"minted",      "%T%L", "%n", "<Code>", 'P', 'P', 1},
    {"codeexample", "%T%L", "%n", "<Code>", 'P', 'P', 1},
    {"tkzexample",  "%T%L", "%n", "<Code>", 'P', 'P', 1},
    {"tcblisting",  "%T%L", "%n", "<Code>", 'P', 'P', 1},
    {"comment",     "%n%+%L", "%-", nullptr, ' ', 'P', 1},
    // Pictures of today's packages: the options dropped, the text (node
    // text) converted, the drawing commands writing nothing
    {"tikzpicture", "%o", "", nullptr, ' ', 'H', 2},
    {"pspicture",   "%o", "", nullptr, ' ', 'H', 2},
    {"scope",       "%o", "", nullptr, ' ', 'H', 2},
    // An algorithm of the pseudocode package: its name and parameters lead
    {"pseudocode", "%o%T%{%fs%p%f0(%p)%T", "%n", "<B1Text>", 'N', 'H', 2},
    // Boxes and blocks of text
    {"minipage", "%o%o%o%x", "", nullptr, ' ', 'H', 2},
    {"frame",    "%O<%o%o%T%{%<M3Heading>%p%T%{%<M4Heading>%p%T", "%n", "<B1Text>", 'N', 'H', 2},
    // Beamer's blocks: the title a run-in heading
    {"block",        BLOCK, "%n", "<B1Text>", 'N', 'H', 2},
    {"alertblock",   BLOCK, "%n", "<B1Text>", 'N', 'H', 2},
    {"exampleblock", BLOCK, "%n", "<B1Text>", 'N', 'H', 2},
    {"columns",  "%o", "", nullptr, ' ', 'H', 2},
    {"column",   "%o%x", "", nullptr, ' ', 'H', 2},
    {"*institute", "%-%D+2%T", "%n%D0%+", "<Author>", 'N', 'P', 2},
    {"example",  "%T", "%n", "<B1Text>", 'N', 'H', 2},
    {"decl",     "%o%T", "%n", "<Extract>", 'N', 'H', 2},
    // Entries of package manuals: the signature, then its description
    {"key",      "%T%fC%p%f0%n%T", "%n", "<B1Text>", 'N', 'H', 2},
    {"stylekey", "%T%fC%p%f0%n%T", "%n", "<B1Text>", 'N', 'H', 2},
    {"command",  "%T%fC%p%f0%n%T", "%n", "<B1Text>", 'N', 'H', 2},
    {nullptr, nullptr, nullptr, nullptr, ' ', ' ', 0},
};

// Characters of UTF-8 sources beyond Latin-1: FrameMaker's own characters,
// Greek letters and mathematical signs in the Symbol font, and close ASCII
// forms (a letter with a mark the character set lacks keeps its letter).
const cmd_entry utf8_chars[] = {
    {"\xc4\x80", "A"},  // latin capital letter a with macron
    {"\xc4\x81", "a"},  // latin small letter a with macron
    {"\xc4\x82", "A"},  // latin capital letter a with breve
    {"\xc4\x83", "a"},  // latin small letter a with breve
    {"\xc4\x84", "A"},  // latin capital letter a with ogonek
    {"\xc4\x85", "a"},  // latin small letter a with ogonek
    {"\xc4\x86", "C"},  // latin capital letter c with acute
    {"\xc4\x87", "c"},  // latin small letter c with acute
    {"\xc4\x88", "C"},  // latin capital letter c with circumflex
    {"\xc4\x89", "c"},  // latin small letter c with circumflex
    {"\xc4\x8a", "C"},  // latin capital letter c with dot above
    {"\xc4\x8b", "c"},  // latin small letter c with dot above
    {"\xc4\x8c", "C"},  // latin capital letter c with caron
    {"\xc4\x8d", "c"},  // latin small letter c with caron
    {"\xc4\x8e", "D"},  // latin capital letter d with caron
    {"\xc4\x8f", "d"},  // latin small letter d with caron
    {"\xc4\x90", "D"},  // latin capital letter d with stroke
    {"\xc4\x91", "d"},  // latin small letter d with stroke
    {"\xc4\x92", "E"},  // latin capital letter e with macron
    {"\xc4\x93", "e"},  // latin small letter e with macron
    {"\xc4\x94", "E"},  // latin capital letter e with breve
    {"\xc4\x95", "e"},  // latin small letter e with breve
    {"\xc4\x96", "E"},  // latin capital letter e with dot above
    {"\xc4\x97", "e"},  // latin small letter e with dot above
    {"\xc4\x98", "E"},  // latin capital letter e with ogonek
    {"\xc4\x99", "e"},  // latin small letter e with ogonek
    {"\xc4\x9a", "E"},  // latin capital letter e with caron
    {"\xc4\x9b", "e"},  // latin small letter e with caron
    {"\xc4\x9c", "G"},  // latin capital letter g with circumflex
    {"\xc4\x9d", "g"},  // latin small letter g with circumflex
    {"\xc4\x9e", "G"},  // latin capital letter g with breve
    {"\xc4\x9f", "g"},  // latin small letter g with breve
    {"\xc4\xa0", "G"},  // latin capital letter g with dot above
    {"\xc4\xa1", "g"},  // latin small letter g with dot above
    {"\xc4\xa2", "G"},  // latin capital letter g with cedilla
    {"\xc4\xa3", "g"},  // latin small letter g with cedilla
    {"\xc4\xa4", "H"},  // latin capital letter h with circumflex
    {"\xc4\xa5", "h"},  // latin small letter h with circumflex
    {"\xc4\xa6", "H"},  // latin capital letter h with stroke
    {"\xc4\xa7", "h"},  // latin small letter h with stroke
    {"\xc4\xa8", "I"},  // latin capital letter i with tilde
    {"\xc4\xa9", "i"},  // latin small letter i with tilde
    {"\xc4\xaa", "I"},  // latin capital letter i with macron
    {"\xc4\xab", "i"},  // latin small letter i with macron
    {"\xc4\xac", "I"},  // latin capital letter i with breve
    {"\xc4\xad", "i"},  // latin small letter i with breve
    {"\xc4\xae", "I"},  // latin capital letter i with ogonek
    {"\xc4\xaf", "i"},  // latin small letter i with ogonek
    {"\xc4\xb0", "I"},  // latin capital letter i with dot above
    {"\xc4\xb1", "i"},  // latin small letter dotless i
    {"\xc4\xb2", "IJ"},  // latin capital ligature ij
    {"\xc4\xb3", "ij"},  // latin small ligature ij
    {"\xc4\xb4", "J"},  // latin capital letter j with circumflex
    {"\xc4\xb5", "j"},  // latin small letter j with circumflex
    {"\xc4\xb6", "K"},  // latin capital letter k with cedilla
    {"\xc4\xb7", "k"},  // latin small letter k with cedilla
    {"\xc4\xb8", "k"},  // latin small letter kra
    {"\xc4\xb9", "L"},  // latin capital letter l with acute
    {"\xc4\xba", "l"},  // latin small letter l with acute
    {"\xc4\xbb", "L"},  // latin capital letter l with cedilla
    {"\xc4\xbc", "l"},  // latin small letter l with cedilla
    {"\xc4\xbd", "L"},  // latin capital letter l with caron
    {"\xc4\xbe", "l"},  // latin small letter l with caron
    {"\xc4\xbf", "L"},  // latin capital letter l with middle dot
    {"\xc5\x80", "l"},  // latin small letter l with middle dot
    {"\xc5\x81", "L"},  // latin capital letter l with stroke
    {"\xc5\x82", "l"},  // latin small letter l with stroke
    {"\xc5\x83", "N"},  // latin capital letter n with acute
    {"\xc5\x84", "n"},  // latin small letter n with acute
    {"\xc5\x85", "N"},  // latin capital letter n with cedilla
    {"\xc5\x86", "n"},  // latin small letter n with cedilla
    {"\xc5\x87", "N"},  // latin capital letter n with caron
    {"\xc5\x88", "n"},  // latin small letter n with caron
    {"\xc5\x89", "'n"},  // latin small letter n preceded by apostrophe
    {"\xc5\x8a", "N"},  // latin capital letter eng
    {"\xc5\x8b", "n"},  // latin small letter eng
    {"\xc5\x8c", "O"},  // latin capital letter o with macron
    {"\xc5\x8d", "o"},  // latin small letter o with macron
    {"\xc5\x8e", "O"},  // latin capital letter o with breve
    {"\xc5\x8f", "o"},  // latin small letter o with breve
    {"\xc5\x90", "O"},  // latin capital letter o with double acute
    {"\xc5\x91", "o"},  // latin small letter o with double acute
    {"\xc5\x92", "\\xce "},  // latin capital ligature oe
    {"\xc5\x93", "\\xcf "},  // latin small ligature oe
    {"\xc5\x94", "R"},  // latin capital letter r with acute
    {"\xc5\x95", "r"},  // latin small letter r with acute
    {"\xc5\x96", "R"},  // latin capital letter r with cedilla
    {"\xc5\x97", "r"},  // latin small letter r with cedilla
    {"\xc5\x98", "R"},  // latin capital letter r with caron
    {"\xc5\x99", "r"},  // latin small letter r with caron
    {"\xc5\x9a", "S"},  // latin capital letter s with acute
    {"\xc5\x9b", "s"},  // latin small letter s with acute
    {"\xc5\x9c", "S"},  // latin capital letter s with circumflex
    {"\xc5\x9d", "s"},  // latin small letter s with circumflex
    {"\xc5\x9e", "S"},  // latin capital letter s with cedilla
    {"\xc5\x9f", "s"},  // latin small letter s with cedilla
    {"\xc5\xa0", "\\xb3 "},  // latin capital letter s with caron
    {"\xc5\xa1", "\\xf0 "},  // latin small letter s with caron
    {"\xc5\xa2", "T"},  // latin capital letter t with cedilla
    {"\xc5\xa3", "t"},  // latin small letter t with cedilla
    {"\xc5\xa4", "T"},  // latin capital letter t with caron
    {"\xc5\xa5", "t"},  // latin small letter t with caron
    {"\xc5\xa8", "U"},  // latin capital letter u with tilde
    {"\xc5\xa9", "u"},  // latin small letter u with tilde
    {"\xc5\xaa", "U"},  // latin capital letter u with macron
    {"\xc5\xab", "u"},  // latin small letter u with macron
    {"\xc5\xac", "U"},  // latin capital letter u with breve
    {"\xc5\xad", "u"},  // latin small letter u with breve
    {"\xc5\xae", "U"},  // latin capital letter u with ring above
    {"\xc5\xaf", "u"},  // latin small letter u with ring above
    {"\xc5\xb0", "U"},  // latin capital letter u with double acute
    {"\xc5\xb1", "u"},  // latin small letter u with double acute
    {"\xc5\xb2", "U"},  // latin capital letter u with ogonek
    {"\xc5\xb3", "u"},  // latin small letter u with ogonek
    {"\xc5\xb4", "W"},  // latin capital letter w with circumflex
    {"\xc5\xb5", "w"},  // latin small letter w with circumflex
    {"\xc5\xb6", "Y"},  // latin capital letter y with circumflex
    {"\xc5\xb7", "y"},  // latin small letter y with circumflex
    {"\xc5\xb8", "\\xd9 "},  // latin capital letter y with diaeresis
    {"\xc5\xb9", "Z"},  // latin capital letter z with acute
    {"\xc5\xba", "z"},  // latin small letter z with acute
    {"\xc5\xbb", "Z"},  // latin capital letter z with dot above
    {"\xc5\xbc", "z"},  // latin small letter z with dot above
    {"\xc5\xbd", "\\xfa "},  // latin capital letter z with caron
    {"\xc5\xbe", "\\xfe "},  // latin small letter z with caron
    {"\xc5\xbf", "s"},  // latin small letter long s
    {"\xc6\x92", "\\xc4 "},  // latin small letter f with hook
    {"\xc6\xa0", "O"},  // latin capital letter o with horn
    {"\xc6\xa1", "o"},  // latin small letter o with horn
    {"\xc6\xaf", "U"},  // latin capital letter u with horn
    {"\xc6\xb0", "u"},  // latin small letter u with horn
    {"\xc7\x8d", "A"},  // latin capital letter a with caron
    {"\xc7\x8e", "a"},  // latin small letter a with caron
    {"\xc7\x8f", "I"},  // latin capital letter i with caron
    {"\xc7\x90", "i"},  // latin small letter i with caron
    {"\xc7\x91", "O"},  // latin capital letter o with caron
    {"\xc7\x92", "o"},  // latin small letter o with caron
    {"\xc7\x93", "U"},  // latin capital letter u with caron
    {"\xc7\x94", "u"},  // latin small letter u with caron
    {"\xc7\x95", "U"},  // latin capital letter u with diaeresis and macron
    {"\xc7\x96", "u"},  // latin small letter u with diaeresis and macron
    {"\xc7\x97", "U"},  // latin capital letter u with diaeresis and acute
    {"\xc7\x98", "u"},  // latin small letter u with diaeresis and acute
    {"\xc7\x99", "U"},  // latin capital letter u with diaeresis and caron
    {"\xc7\x9a", "u"},  // latin small letter u with diaeresis and caron
    {"\xc7\x9b", "U"},  // latin capital letter u with diaeresis and grave
    {"\xc7\x9c", "u"},  // latin small letter u with diaeresis and grave
    {"\xc7\x9e", "A"},  // latin capital letter a with diaeresis and macron
    {"\xc7\x9f", "a"},  // latin small letter a with diaeresis and macron
    {"\xc7\xa0", "A"},  // latin capital letter a with dot above and macron
    {"\xc7\xa1", "a"},  // latin small letter a with dot above and macron
    {"\xc7\xa6", "G"},  // latin capital letter g with caron
    {"\xc7\xa7", "g"},  // latin small letter g with caron
    {"\xc7\xa8", "K"},  // latin capital letter k with caron
    {"\xc7\xa9", "k"},  // latin small letter k with caron
    {"\xc7\xaa", "O"},  // latin capital letter o with ogonek
    {"\xc7\xab", "o"},  // latin small letter o with ogonek
    {"\xc7\xac", "O"},  // latin capital letter o with ogonek and macron
    {"\xc7\xad", "o"},  // latin small letter o with ogonek and macron
    {"\xc7\xb0", "j"},  // latin small letter j with caron
    {"\xc7\xb4", "G"},  // latin capital letter g with acute
    {"\xc7\xb5", "g"},  // latin small letter g with acute
    {"\xc7\xb8", "N"},  // latin capital letter n with grave
    {"\xc7\xb9", "n"},  // latin small letter n with grave
    {"\xc7\xba", "A"},  // latin capital letter a with ring above and acute
    {"\xc7\xbb", "a"},  // latin small letter a with ring above and acute
    {"\xc8\x80", "A"},  // latin capital letter a with double grave
    {"\xc8\x81", "a"},  // latin small letter a with double grave
    {"\xc8\x82", "A"},  // latin capital letter a with inverted breve
    {"\xc8\x83", "a"},  // latin small letter a with inverted breve
    {"\xc8\x84", "E"},  // latin capital letter e with double grave
    {"\xc8\x85", "e"},  // latin small letter e with double grave
    {"\xc8\x86", "E"},  // latin capital letter e with inverted breve
    {"\xc8\x87", "e"},  // latin small letter e with inverted breve
    {"\xc8\x88", "I"},  // latin capital letter i with double grave
    {"\xc8\x89", "i"},  // latin small letter i with double grave
    {"\xc8\x8a", "I"},  // latin capital letter i with inverted breve
    {"\xc8\x8b", "i"},  // latin small letter i with inverted breve
    {"\xc8\x8c", "O"},  // latin capital letter o with double grave
    {"\xc8\x8d", "o"},  // latin small letter o with double grave
    {"\xc8\x8e", "O"},  // latin capital letter o with inverted breve
    {"\xc8\x8f", "o"},  // latin small letter o with inverted breve
    {"\xc8\x90", "R"},  // latin capital letter r with double grave
    {"\xc8\x91", "r"},  // latin small letter r with double grave
    {"\xc8\x92", "R"},  // latin capital letter r with inverted breve
    {"\xc8\x93", "r"},  // latin small letter r with inverted breve
    {"\xc8\x94", "U"},  // latin capital letter u with double grave
    {"\xc8\x95", "u"},  // latin small letter u with double grave
    {"\xc8\x96", "U"},  // latin capital letter u with inverted breve
    {"\xc8\x97", "u"},  // latin small letter u with inverted breve
    {"\xc8\x98", "S"},  // latin capital letter s with comma below
    {"\xc8\x99", "s"},  // latin small letter s with comma below
    {"\xc8\x9a", "T"},  // latin capital letter t with comma below
    {"\xc8\x9b", "t"},  // latin small letter t with comma below
    {"\xc8\x9e", "H"},  // latin capital letter h with caron
    {"\xc8\x9f", "h"},  // latin small letter h with caron
    {"\xc8\xa6", "A"},  // latin capital letter a with dot above
    {"\xc8\xa7", "a"},  // latin small letter a with dot above
    {"\xc8\xa8", "E"},  // latin capital letter e with cedilla
    {"\xc8\xa9", "e"},  // latin small letter e with cedilla
    {"\xc8\xaa", "O"},  // latin capital letter o with diaeresis and macron
    {"\xc8\xab", "o"},  // latin small letter o with diaeresis and macron
    {"\xc8\xac", "O"},  // latin capital letter o with tilde and macron
    {"\xc8\xad", "o"},  // latin small letter o with tilde and macron
    {"\xc8\xae", "O"},  // latin capital letter o with dot above
    {"\xc8\xaf", "o"},  // latin small letter o with dot above
    {"\xc8\xb0", "O"},  // latin capital letter o with dot above and macron
    {"\xc8\xb1", "o"},  // latin small letter o with dot above and macron
    {"\xc8\xb2", "Y"},  // latin capital letter y with macron
    {"\xc8\xb3", "y"},  // latin small letter y with macron
    {"\xcb\x86", "\\xf6 "},  // modifier letter circumflex accent
    {"\xcb\x87", "\\xf9 "},  // caron
    {"\xcb\x9a", "\\xfb "},  // ring above
    {"\xcb\x9c", "\\xf7 "},  // small tilde
    {"\xcb\x9d", "\\xfd "},  // double acute accent
    {"\xce\x91", "%fS\\x41 %f0"},  // greek capital letter alpha
    {"\xce\x92", "%fS\\x42 %f0"},  // greek capital letter beta
    {"\xce\x93", "%fS\\x47 %f0"},  // greek capital letter gamma
    {"\xce\x94", "%fS\\x44 %f0"},  // greek capital letter delta
    {"\xce\x95", "%fS\\x45 %f0"},  // greek capital letter epsilon
    {"\xce\x96", "%fS\\x5a %f0"},  // greek capital letter zeta
    {"\xce\x97", "%fS\\x48 %f0"},  // greek capital letter eta
    {"\xce\x98", "%fS\\x51 %f0"},  // greek capital letter theta
    {"\xce\x99", "%fS\\x49 %f0"},  // greek capital letter iota
    {"\xce\x9a", "%fS\\x4b %f0"},  // greek capital letter kappa
    {"\xce\x9b", "%fS\\x4c %f0"},  // greek capital letter lamda
    {"\xce\x9c", "%fS\\x4d %f0"},  // greek capital letter mu
    {"\xce\x9d", "%fS\\x4e %f0"},  // greek capital letter nu
    {"\xce\x9e", "%fS\\x58 %f0"},  // greek capital letter xi
    {"\xce\x9f", "%fS\\x4f %f0"},  // greek capital letter omicron
    {"\xce\xa0", "%fS\\x50 %f0"},  // greek capital letter pi
    {"\xce\xa1", "%fS\\x52 %f0"},  // greek capital letter rho
    {"\xce\xa3", "%fS\\x53 %f0"},  // greek capital letter sigma
    {"\xce\xa4", "%fS\\x54 %f0"},  // greek capital letter tau
    {"\xce\xa5", "%fS\\x55 %f0"},  // greek capital letter upsilon
    {"\xce\xa6", "%fS\\x46 %f0"},  // greek capital letter phi
    {"\xce\xa7", "%fS\\x43 %f0"},  // greek capital letter chi
    {"\xce\xa8", "%fS\\x59 %f0"},  // greek capital letter psi
    {"\xce\xa9", "%fS\\x57 %f0"},  // greek capital letter omega
    {"\xce\xb1", "%fS\\x61 %f0"},  // greek small letter alpha
    {"\xce\xb2", "%fS\\x62 %f0"},  // greek small letter beta
    {"\xce\xb3", "%fS\\x67 %f0"},  // greek small letter gamma
    {"\xce\xb4", "%fS\\x64 %f0"},  // greek small letter delta
    {"\xce\xb5", "%fS\\x65 %f0"},  // greek small letter epsilon
    {"\xce\xb6", "%fS\\x7a %f0"},  // greek small letter zeta
    {"\xce\xb7", "%fS\\x68 %f0"},  // greek small letter eta
    {"\xce\xb8", "%fS\\x71 %f0"},  // greek small letter theta
    {"\xce\xb9", "%fS\\x69 %f0"},  // greek small letter iota
    {"\xce\xba", "%fS\\x6b %f0"},  // greek small letter kappa
    {"\xce\xbb", "%fS\\x6c %f0"},  // greek small letter lamda
    {"\xce\xbc", "%fS\\x6d %f0"},  // greek small letter mu
    {"\xce\xbd", "%fS\\x6e %f0"},  // greek small letter nu
    {"\xce\xbe", "%fS\\x78 %f0"},  // greek small letter xi
    {"\xce\xbf", "%fS\\x6f %f0"},  // greek small letter omicron
    {"\xcf\x80", "%fS\\x70 %f0"},  // greek small letter pi
    {"\xcf\x81", "%fS\\x72 %f0"},  // greek small letter rho
    {"\xcf\x82", "%fS\\x56 %f0"},  // greek small letter final sigma
    {"\xcf\x83", "%fS\\x73 %f0"},  // greek small letter sigma
    {"\xcf\x84", "%fS\\x74 %f0"},  // greek small letter tau
    {"\xcf\x85", "%fS\\x75 %f0"},  // greek small letter upsilon
    {"\xcf\x86", "%fS\\x66 %f0"},  // greek small letter phi
    {"\xcf\x87", "%fS\\x63 %f0"},  // greek small letter chi
    {"\xcf\x88", "%fS\\x79 %f0"},  // greek small letter psi
    {"\xcf\x89", "%fS\\x77 %f0"},  // greek small letter omega
    {"\xcf\x91", "%fS\\x4a %f0"},  // greek theta symbol
    {"\xcf\x92", "%fS\\xa1 %f0"},  // greek upsilon with hook symbol
    {"\xcf\x95", "%fS\\x6a %f0"},  // greek phi symbol
    {"\xcf\x96", "%fS\\x76 %f0"},  // greek pi symbol
    {"\xcf\xb1", "%fS\\x72 %f0"},  // greek rho symbol
    {"\xcf\xb5", "%fS\\x65 %f0"},  // greek lunate epsilon symbol
    {"\xe1\xb8\x80", "A"},  // latin capital letter a with ring below
    {"\xe1\xb8\x81", "a"},  // latin small letter a with ring below
    {"\xe1\xb8\x82", "B"},  // latin capital letter b with dot above
    {"\xe1\xb8\x83", "b"},  // latin small letter b with dot above
    {"\xe1\xb8\x84", "B"},  // latin capital letter b with dot below
    {"\xe1\xb8\x85", "b"},  // latin small letter b with dot below
    {"\xe1\xb8\x86", "B"},  // latin capital letter b with line below
    {"\xe1\xb8\x87", "b"},  // latin small letter b with line below
    {"\xe1\xb8\x88", "C"},  // latin capital letter c with cedilla and acute
    {"\xe1\xb8\x89", "c"},  // latin small letter c with cedilla and acute
    {"\xe1\xb8\x8a", "D"},  // latin capital letter d with dot above
    {"\xe1\xb8\x8b", "d"},  // latin small letter d with dot above
    {"\xe1\xb8\x8c", "D"},  // latin capital letter d with dot below
    {"\xe1\xb8\x8d", "d"},  // latin small letter d with dot below
    {"\xe1\xb8\x8e", "D"},  // latin capital letter d with line below
    {"\xe1\xb8\x8f", "d"},  // latin small letter d with line below
    {"\xe1\xb8\x90", "D"},  // latin capital letter d with cedilla
    {"\xe1\xb8\x91", "d"},  // latin small letter d with cedilla
    {"\xe1\xb8\x92", "D"},  // latin capital letter d with circumflex below
    {"\xe1\xb8\x93", "d"},  // latin small letter d with circumflex below
    {"\xe1\xb8\x94", "E"},  // latin capital letter e with macron and grave
    {"\xe1\xb8\x95", "e"},  // latin small letter e with macron and grave
    {"\xe1\xb8\x96", "E"},  // latin capital letter e with macron and acute
    {"\xe1\xb8\x97", "e"},  // latin small letter e with macron and acute
    {"\xe1\xb8\x98", "E"},  // latin capital letter e with circumflex below
    {"\xe1\xb8\x99", "e"},  // latin small letter e with circumflex below
    {"\xe1\xb8\x9a", "E"},  // latin capital letter e with tilde below
    {"\xe1\xb8\x9b", "e"},  // latin small letter e with tilde below
    {"\xe1\xb8\x9c", "E"},  // latin capital letter e with cedilla and breve
    {"\xe1\xb8\x9d", "e"},  // latin small letter e with cedilla and breve
    {"\xe1\xb8\x9e", "F"},  // latin capital letter f with dot above
    {"\xe1\xb8\x9f", "f"},  // latin small letter f with dot above
    {"\xe1\xb8\xa0", "G"},  // latin capital letter g with macron
    {"\xe1\xb8\xa1", "g"},  // latin small letter g with macron
    {"\xe1\xb8\xa2", "H"},  // latin capital letter h with dot above
    {"\xe1\xb8\xa3", "h"},  // latin small letter h with dot above
    {"\xe1\xb8\xa4", "H"},  // latin capital letter h with dot below
    {"\xe1\xb8\xa5", "h"},  // latin small letter h with dot below
    {"\xe1\xb8\xa6", "H"},  // latin capital letter h with diaeresis
    {"\xe1\xb8\xa7", "h"},  // latin small letter h with diaeresis
    {"\xe1\xb8\xa8", "H"},  // latin capital letter h with cedilla
    {"\xe1\xb8\xa9", "h"},  // latin small letter h with cedilla
    {"\xe1\xb8\xaa", "H"},  // latin capital letter h with breve below
    {"\xe1\xb8\xab", "h"},  // latin small letter h with breve below
    {"\xe1\xb8\xac", "I"},  // latin capital letter i with tilde below
    {"\xe1\xb8\xad", "i"},  // latin small letter i with tilde below
    {"\xe1\xb8\xae", "I"},  // latin capital letter i with diaeresis and acute
    {"\xe1\xb8\xaf", "i"},  // latin small letter i with diaeresis and acute
    {"\xe1\xb8\xb0", "K"},  // latin capital letter k with acute
    {"\xe1\xb8\xb1", "k"},  // latin small letter k with acute
    {"\xe1\xb8\xb2", "K"},  // latin capital letter k with dot below
    {"\xe1\xb8\xb3", "k"},  // latin small letter k with dot below
    {"\xe1\xb8\xb4", "K"},  // latin capital letter k with line below
    {"\xe1\xb8\xb5", "k"},  // latin small letter k with line below
    {"\xe1\xb8\xb6", "L"},  // latin capital letter l with dot below
    {"\xe1\xb8\xb7", "l"},  // latin small letter l with dot below
    {"\xe1\xb8\xb8", "L"},  // latin capital letter l with dot below and macron
    {"\xe1\xb8\xb9", "l"},  // latin small letter l with dot below and macron
    {"\xe1\xb8\xba", "L"},  // latin capital letter l with line below
    {"\xe1\xb8\xbb", "l"},  // latin small letter l with line below
    {"\xe1\xb8\xbc", "L"},  // latin capital letter l with circumflex below
    {"\xe1\xb8\xbd", "l"},  // latin small letter l with circumflex below
    {"\xe1\xb8\xbe", "M"},  // latin capital letter m with acute
    {"\xe1\xb8\xbf", "m"},  // latin small letter m with acute
    {"\xe1\xb9\x80", "M"},  // latin capital letter m with dot above
    {"\xe1\xb9\x81", "m"},  // latin small letter m with dot above
    {"\xe1\xb9\x82", "M"},  // latin capital letter m with dot below
    {"\xe1\xb9\x83", "m"},  // latin small letter m with dot below
    {"\xe1\xb9\x84", "N"},  // latin capital letter n with dot above
    {"\xe1\xb9\x85", "n"},  // latin small letter n with dot above
    {"\xe1\xb9\x86", "N"},  // latin capital letter n with dot below
    {"\xe1\xb9\x87", "n"},  // latin small letter n with dot below
    {"\xe1\xb9\x88", "N"},  // latin capital letter n with line below
    {"\xe1\xb9\x89", "n"},  // latin small letter n with line below
    {"\xe1\xb9\x8a", "N"},  // latin capital letter n with circumflex below
    {"\xe1\xb9\x8b", "n"},  // latin small letter n with circumflex below
    {"\xe1\xb9\x8c", "O"},  // latin capital letter o with tilde and acute
    {"\xe1\xb9\x8d", "o"},  // latin small letter o with tilde and acute
    {"\xe1\xb9\x8e", "O"},  // latin capital letter o with tilde and diaeresis
    {"\xe1\xb9\x8f", "o"},  // latin small letter o with tilde and diaeresis
    {"\xe1\xb9\x90", "O"},  // latin capital letter o with macron and grave
    {"\xe1\xb9\x91", "o"},  // latin small letter o with macron and grave
    {"\xe1\xb9\x92", "O"},  // latin capital letter o with macron and acute
    {"\xe1\xb9\x93", "o"},  // latin small letter o with macron and acute
    {"\xe1\xb9\x94", "P"},  // latin capital letter p with acute
    {"\xe1\xb9\x95", "p"},  // latin small letter p with acute
    {"\xe1\xb9\x96", "P"},  // latin capital letter p with dot above
    {"\xe1\xb9\x97", "p"},  // latin small letter p with dot above
    {"\xe1\xb9\x98", "R"},  // latin capital letter r with dot above
    {"\xe1\xb9\x99", "r"},  // latin small letter r with dot above
    {"\xe1\xb9\x9a", "R"},  // latin capital letter r with dot below
    {"\xe1\xb9\x9b", "r"},  // latin small letter r with dot below
    {"\xe1\xb9\x9c", "R"},  // latin capital letter r with dot below and macron
    {"\xe1\xb9\x9d", "r"},  // latin small letter r with dot below and macron
    {"\xe1\xb9\x9e", "R"},  // latin capital letter r with line below
    {"\xe1\xb9\x9f", "r"},  // latin small letter r with line below
    {"\xe1\xb9\xa0", "S"},  // latin capital letter s with dot above
    {"\xe1\xb9\xa1", "s"},  // latin small letter s with dot above
    {"\xe1\xb9\xa2", "S"},  // latin capital letter s with dot below
    {"\xe1\xb9\xa3", "s"},  // latin small letter s with dot below
    {"\xe1\xb9\xa4", "S"},  // latin capital letter s with acute and dot above
    {"\xe1\xb9\xa5", "s"},  // latin small letter s with acute and dot above
    {"\xe1\xb9\xa6", "S"},  // latin capital letter s with caron and dot above
    {"\xe1\xb9\xa7", "s"},  // latin small letter s with caron and dot above
    {"\xe1\xb9\xa8", "S"},  // latin capital letter s with dot below and dot above
    {"\xe1\xb9\xa9", "s"},  // latin small letter s with dot below and dot above
    {"\xe1\xb9\xaa", "T"},  // latin capital letter t with dot above
    {"\xe1\xb9\xab", "t"},  // latin small letter t with dot above
    {"\xe1\xb9\xac", "T"},  // latin capital letter t with dot below
    {"\xe1\xb9\xad", "t"},  // latin small letter t with dot below
    {"\xe1\xb9\xae", "T"},  // latin capital letter t with line below
    {"\xe1\xb9\xaf", "t"},  // latin small letter t with line below
    {"\xe1\xb9\xb0", "T"},  // latin capital letter t with circumflex below
    {"\xe1\xb9\xb1", "t"},  // latin small letter t with circumflex below
    {"\xe1\xb9\xb2", "U"},  // latin capital letter u with diaeresis below
    {"\xe1\xb9\xb3", "u"},  // latin small letter u with diaeresis below
    {"\xe1\xb9\xb4", "U"},  // latin capital letter u with tilde below
    {"\xe1\xb9\xb5", "u"},  // latin small letter u with tilde below
    {"\xe1\xb9\xb6", "U"},  // latin capital letter u with circumflex below
    {"\xe1\xb9\xb7", "u"},  // latin small letter u with circumflex below
    {"\xe1\xb9\xb8", "U"},  // latin capital letter u with tilde and acute
    {"\xe1\xb9\xb9", "u"},  // latin small letter u with tilde and acute
    {"\xe1\xb9\xba", "U"},  // latin capital letter u with macron and diaeresis
    {"\xe1\xb9\xbb", "u"},  // latin small letter u with macron and diaeresis
    {"\xe1\xb9\xbc", "V"},  // latin capital letter v with tilde
    {"\xe1\xb9\xbd", "v"},  // latin small letter v with tilde
    {"\xe1\xb9\xbe", "V"},  // latin capital letter v with dot below
    {"\xe1\xb9\xbf", "v"},  // latin small letter v with dot below
    {"\xe1\xba\x80", "W"},  // latin capital letter w with grave
    {"\xe1\xba\x81", "w"},  // latin small letter w with grave
    {"\xe1\xba\x82", "W"},  // latin capital letter w with acute
    {"\xe1\xba\x83", "w"},  // latin small letter w with acute
    {"\xe1\xba\x84", "W"},  // latin capital letter w with diaeresis
    {"\xe1\xba\x85", "w"},  // latin small letter w with diaeresis
    {"\xe1\xba\x86", "W"},  // latin capital letter w with dot above
    {"\xe1\xba\x87", "w"},  // latin small letter w with dot above
    {"\xe1\xba\x88", "W"},  // latin capital letter w with dot below
    {"\xe1\xba\x89", "w"},  // latin small letter w with dot below
    {"\xe1\xba\x8a", "X"},  // latin capital letter x with dot above
    {"\xe1\xba\x8b", "x"},  // latin small letter x with dot above
    {"\xe1\xba\x8c", "X"},  // latin capital letter x with diaeresis
    {"\xe1\xba\x8d", "x"},  // latin small letter x with diaeresis
    {"\xe1\xba\x8e", "Y"},  // latin capital letter y with dot above
    {"\xe1\xba\x8f", "y"},  // latin small letter y with dot above
    {"\xe1\xba\x90", "Z"},  // latin capital letter z with circumflex
    {"\xe1\xba\x91", "z"},  // latin small letter z with circumflex
    {"\xe1\xba\x92", "Z"},  // latin capital letter z with dot below
    {"\xe1\xba\x93", "z"},  // latin small letter z with dot below
    {"\xe1\xba\x94", "Z"},  // latin capital letter z with line below
    {"\xe1\xba\x95", "z"},  // latin small letter z with line below
    {"\xe1\xba\x96", "h"},  // latin small letter h with line below
    {"\xe1\xba\x97", "t"},  // latin small letter t with diaeresis
    {"\xe1\xba\x98", "w"},  // latin small letter w with ring above
    {"\xe1\xba\x99", "y"},  // latin small letter y with ring above
    {"\xe1\xba\xa0", "A"},  // latin capital letter a with dot below
    {"\xe1\xba\xa1", "a"},  // latin small letter a with dot below
    {"\xe1\xba\xa2", "A"},  // latin capital letter a with hook above
    {"\xe1\xba\xa3", "a"},  // latin small letter a with hook above
    {"\xe1\xba\xa4", "A"},  // latin capital letter a with circumflex and acute
    {"\xe1\xba\xa5", "a"},  // latin small letter a with circumflex and acute
    {"\xe1\xba\xa6", "A"},  // latin capital letter a with circumflex and grave
    {"\xe1\xba\xa7", "a"},  // latin small letter a with circumflex and grave
    {"\xe1\xba\xa8", "A"},  // latin capital letter a with circumflex and hook above
    {"\xe1\xba\xa9", "a"},  // latin small letter a with circumflex and hook above
    {"\xe1\xba\xaa", "A"},  // latin capital letter a with circumflex and tilde
    {"\xe1\xba\xab", "a"},  // latin small letter a with circumflex and tilde
    {"\xe1\xba\xac", "A"},  // latin capital letter a with circumflex and dot below
    {"\xe1\xba\xad", "a"},  // latin small letter a with circumflex and dot below
    {"\xe1\xba\xae", "A"},  // latin capital letter a with breve and acute
    {"\xe1\xba\xaf", "a"},  // latin small letter a with breve and acute
    {"\xe1\xba\xb0", "A"},  // latin capital letter a with breve and grave
    {"\xe1\xba\xb1", "a"},  // latin small letter a with breve and grave
    {"\xe1\xba\xb2", "A"},  // latin capital letter a with breve and hook above
    {"\xe1\xba\xb3", "a"},  // latin small letter a with breve and hook above
    {"\xe1\xba\xb4", "A"},  // latin capital letter a with breve and tilde
    {"\xe1\xba\xb5", "a"},  // latin small letter a with breve and tilde
    {"\xe1\xba\xb6", "A"},  // latin capital letter a with breve and dot below
    {"\xe1\xba\xb7", "a"},  // latin small letter a with breve and dot below
    {"\xe1\xba\xb8", "E"},  // latin capital letter e with dot below
    {"\xe1\xba\xb9", "e"},  // latin small letter e with dot below
    {"\xe1\xba\xba", "E"},  // latin capital letter e with hook above
    {"\xe1\xba\xbb", "e"},  // latin small letter e with hook above
    {"\xe1\xba\xbc", "E"},  // latin capital letter e with tilde
    {"\xe1\xba\xbd", "e"},  // latin small letter e with tilde
    {"\xe1\xba\xbe", "E"},  // latin capital letter e with circumflex and acute
    {"\xe1\xba\xbf", "e"},  // latin small letter e with circumflex and acute
    {"\xe1\xbb\x80", "E"},  // latin capital letter e with circumflex and grave
    {"\xe1\xbb\x81", "e"},  // latin small letter e with circumflex and grave
    {"\xe1\xbb\x82", "E"},  // latin capital letter e with circumflex and hook above
    {"\xe1\xbb\x83", "e"},  // latin small letter e with circumflex and hook above
    {"\xe1\xbb\x84", "E"},  // latin capital letter e with circumflex and tilde
    {"\xe1\xbb\x85", "e"},  // latin small letter e with circumflex and tilde
    {"\xe1\xbb\x86", "E"},  // latin capital letter e with circumflex and dot below
    {"\xe1\xbb\x87", "e"},  // latin small letter e with circumflex and dot below
    {"\xe1\xbb\x88", "I"},  // latin capital letter i with hook above
    {"\xe1\xbb\x89", "i"},  // latin small letter i with hook above
    {"\xe1\xbb\x8a", "I"},  // latin capital letter i with dot below
    {"\xe1\xbb\x8b", "i"},  // latin small letter i with dot below
    {"\xe1\xbb\x8c", "O"},  // latin capital letter o with dot below
    {"\xe1\xbb\x8d", "o"},  // latin small letter o with dot below
    {"\xe1\xbb\x8e", "O"},  // latin capital letter o with hook above
    {"\xe1\xbb\x8f", "o"},  // latin small letter o with hook above
    {"\xe1\xbb\x90", "O"},  // latin capital letter o with circumflex and acute
    {"\xe1\xbb\x91", "o"},  // latin small letter o with circumflex and acute
    {"\xe1\xbb\x92", "O"},  // latin capital letter o with circumflex and grave
    {"\xe1\xbb\x93", "o"},  // latin small letter o with circumflex and grave
    {"\xe1\xbb\x94", "O"},  // latin capital letter o with circumflex and hook above
    {"\xe1\xbb\x95", "o"},  // latin small letter o with circumflex and hook above
    {"\xe1\xbb\x96", "O"},  // latin capital letter o with circumflex and tilde
    {"\xe1\xbb\x97", "o"},  // latin small letter o with circumflex and tilde
    {"\xe1\xbb\x98", "O"},  // latin capital letter o with circumflex and dot below
    {"\xe1\xbb\x99", "o"},  // latin small letter o with circumflex and dot below
    {"\xe1\xbb\x9a", "O"},  // latin capital letter o with horn and acute
    {"\xe1\xbb\x9b", "o"},  // latin small letter o with horn and acute
    {"\xe1\xbb\x9c", "O"},  // latin capital letter o with horn and grave
    {"\xe1\xbb\x9d", "o"},  // latin small letter o with horn and grave
    {"\xe1\xbb\x9e", "O"},  // latin capital letter o with horn and hook above
    {"\xe1\xbb\x9f", "o"},  // latin small letter o with horn and hook above
    {"\xe1\xbb\xa0", "O"},  // latin capital letter o with horn and tilde
    {"\xe1\xbb\xa1", "o"},  // latin small letter o with horn and tilde
    {"\xe1\xbb\xa2", "O"},  // latin capital letter o with horn and dot below
    {"\xe1\xbb\xa3", "o"},  // latin small letter o with horn and dot below
    {"\xe1\xbb\xa4", "U"},  // latin capital letter u with dot below
    {"\xe1\xbb\xa5", "u"},  // latin small letter u with dot below
    {"\xe1\xbb\xa6", "U"},  // latin capital letter u with hook above
    {"\xe1\xbb\xa7", "u"},  // latin small letter u with hook above
    {"\xe1\xbb\xa8", "U"},  // latin capital letter u with horn and acute
    {"\xe1\xbb\xa9", "u"},  // latin small letter u with horn and acute
    {"\xe1\xbb\xaa", "U"},  // latin capital letter u with horn and grave
    {"\xe1\xbb\xab", "u"},  // latin small letter u with horn and grave
    {"\xe1\xbb\xac", "U"},  // latin capital letter u with horn and hook above
    {"\xe1\xbb\xad", "u"},  // latin small letter u with horn and hook above
    {"\xe1\xbb\xae", "U"},  // latin capital letter u with horn and tilde
    {"\xe1\xbb\xaf", "u"},  // latin small letter u with horn and tilde
    {"\xe1\xbb\xb0", "U"},  // latin capital letter u with horn and dot below
    {"\xe1\xbb\xb1", "u"},  // latin small letter u with horn and dot below
    {"\xe1\xbb\xb2", "Y"},  // latin capital letter y with grave
    {"\xe1\xbb\xb3", "y"},  // latin small letter y with grave
    {"\xe1\xbb\xb4", "Y"},  // latin capital letter y with dot below
    {"\xe1\xbb\xb5", "y"},  // latin small letter y with dot below
    {"\xe1\xbb\xb6", "Y"},  // latin capital letter y with hook above
    {"\xe1\xbb\xb7", "y"},  // latin small letter y with hook above
    {"\xe1\xbb\xb8", "Y"},  // latin capital letter y with tilde
    {"\xe1\xbb\xb9", "y"},  // latin small letter y with tilde
    {"\xe2\x80\x80", " "},  // en quad
    {"\xe2\x80\x81", " "},  // em quad
    {"\xe2\x80\x82", "\\x13 "},  // en space
    {"\xe2\x80\x83", "\\x14 "},  // em space
    {"\xe2\x80\x84", " "},  // three-per-em space
    {"\xe2\x80\x85", " "},  // four-per-em space
    {"\xe2\x80\x86", "\\x12 "},  // six-per-em space
    {"\xe2\x80\x87", " "},  // figure space
    {"\xe2\x80\x88", " "},  // punctuation space
    {"\xe2\x80\x89", "\\x12 "},  // thin space
    {"\xe2\x80\x8a", "\\x12 "},  // hair space
    {"\xe2\x80\x8b", ""},  // zero width space
    {"\xe2\x80\x8c", ""},  // zero width non-joiner
    {"\xe2\x80\x8d", ""},  // zero width joiner
    {"\xe2\x80\x90", "-"},  // hyphen
    {"\xe2\x80\x91", "-"},  // non-breaking hyphen
    {"\xe2\x80\x92", "-"},  // figure dash
    {"\xe2\x80\x93", "\\xd0 "},  // en dash
    {"\xe2\x80\x94", "\\xd1 "},  // em dash
    {"\xe2\x80\x95", "\\xd1 "},  // horizontal bar
    {"\xe2\x80\x96", "||"},  // double vertical line
    {"\xe2\x80\x98", "\\xd4 "},  // left single quotation mark
    {"\xe2\x80\x99", "\\xd5 "},  // right single quotation mark
    {"\xe2\x80\x9a", "\\xe2 "},  // single low-9 quotation mark
    {"\xe2\x80\x9c", "\\xd2 "},  // left double quotation mark
    {"\xe2\x80\x9d", "\\xd3 "},  // right double quotation mark
    {"\xe2\x80\x9e", "\\xe3 "},  // double low-9 quotation mark
    {"\xe2\x80\xa0", "\\xa0 "},  // dagger
    {"\xe2\x80\xa1", "\\xe0 "},  // double dagger
    {"\xe2\x80\xa2", "\\xa5 "},  // bullet
    {"\xe2\x80\xa6", "\\xc9 "},  // horizontal ellipsis
    {"\xe2\x80\xaf", "\\x12 "},  // narrow no-break space
    {"\xe2\x80\xb0", "\\xe4 "},  // per mille sign
    {"\xe2\x80\xb2", "%fS\\xa2 %f0"},  // prime
    {"\xe2\x80\xb3", "%fS\\xb2 %f0"},  // double prime
    {"\xe2\x80\xb4", "'''"},  // triple prime
    {"\xe2\x80\xb5", "`"},  // reversed prime
    {"\xe2\x80\xb9", "\\xdc "},  // single left-pointing angle quotation mark
    {"\xe2\x80\xba", "\\xdd "},  // single right-pointing angle quotation mark
    {"\xe2\x81\x83", "-"},  // hyphen bullet
    {"\xe2\x81\x84", "\\xda "},  // fraction slash
    {"\xe2\x81\x8e", "*"},  // low asterisk
    {"\xe2\x81\x93", "~"},  // swung dash
    {"\xe2\x81\x9f", " "},  // medium mathematical space
    {"\xe2\x81\xa0", ""},  // word joiner
    {"\xe2\x81\xb0", "%sH0%f0"},  // superscript zero
    {"\xe2\x81\xb4", "%sH4%f0"},  // superscript four
    {"\xe2\x81\xb5", "%sH5%f0"},  // superscript five
    {"\xe2\x81\xb6", "%sH6%f0"},  // superscript six
    {"\xe2\x81\xb7", "%sH7%f0"},  // superscript seven
    {"\xe2\x81\xb8", "%sH8%f0"},  // superscript eight
    {"\xe2\x81\xb9", "%sH9%f0"},  // superscript nine
    {"\xe2\x82\x80", "%sL0%f0"},  // subscript zero
    {"\xe2\x82\x81", "%sL1%f0"},  // subscript one
    {"\xe2\x82\x82", "%sL2%f0"},  // subscript two
    {"\xe2\x82\x83", "%sL3%f0"},  // subscript three
    {"\xe2\x82\x84", "%sL4%f0"},  // subscript four
    {"\xe2\x82\x85", "%sL5%f0"},  // subscript five
    {"\xe2\x82\x86", "%sL6%f0"},  // subscript six
    {"\xe2\x82\x87", "%sL7%f0"},  // subscript seven
    {"\xe2\x82\x88", "%sL8%f0"},  // subscript eight
    {"\xe2\x82\x89", "%sL9%f0"},  // subscript nine
    {"\xe2\x82\xac", "\\xf5 "},  // euro sign
    {"\xe2\x84\x83", "C"},  // degree celsius
    {"\xe2\x84\x91", "%fS\\xc1 %f0"},  // black-letter capital i
    {"\xe2\x84\x96", "No"},  // numero sign
    {"\xe2\x84\x98", "%fS\\xc3 %f0"},  // script capital p
    {"\xe2\x84\x9c", "%fS\\xc2 %f0"},  // black-letter capital r
    {"\xe2\x84\xa2", "\\xaa "},  // trade mark sign
    {"\xe2\x84\xb5", "%fS\\xc0 %f0"},  // alef symbol
    {"\xe2\x85\x93", "1/3"},  // vulgar fraction one third
    {"\xe2\x85\x94", "2/3"},  // vulgar fraction two thirds
    {"\xe2\x85\x95", "1/5"},  // vulgar fraction one fifth
    {"\xe2\x85\x9b", "1/8"},  // vulgar fraction one eighth
    {"\xe2\x85\x9c", "3/8"},  // vulgar fraction three eighths
    {"\xe2\x85\x9d", "5/8"},  // vulgar fraction five eighths
    {"\xe2\x85\x9e", "7/8"},  // vulgar fraction seven eighths
    {"\xe2\x86\x90", "%fS\\xac %f0"},  // leftwards arrow
    {"\xe2\x86\x91", "%fS\\xad %f0"},  // upwards arrow
    {"\xe2\x86\x92", "%fS\\xae %f0"},  // rightwards arrow
    {"\xe2\x86\x93", "%fS\\xaf %f0"},  // downwards arrow
    {"\xe2\x86\x94", "%fS\\xab %f0"},  // left right arrow
    {"\xe2\x86\xa6", "%fS\\xae %f0"},  // rightwards arrow from bar
    {"\xe2\x86\xb5", "%fS\\xbf %f0"},  // downwards arrow with corner leftwards
    {"\xe2\x87\x90", "%fS\\xdc %f0"},  // leftwards double arrow
    {"\xe2\x87\x91", "%fS\\xdd %f0"},  // upwards double arrow
    {"\xe2\x87\x92", "%fS\\xde %f0"},  // rightwards double arrow
    {"\xe2\x87\x93", "%fS\\xdf %f0"},  // downwards double arrow
    {"\xe2\x87\x94", "%fS\\xdb %f0"},  // left right double arrow
    {"\xe2\x88\x80", "%fS\\x22 %f0"},  // for all
    {"\xe2\x88\x82", "%fS\\xb6 %f0"},  // partial differential
    {"\xe2\x88\x83", "%fS\\x24 %f0"},  // there exists
    {"\xe2\x88\x85", "%fS\\xc6 %f0"},  // empty set
    {"\xe2\x88\x87", "%fS\\xd1 %f0"},  // nabla
    {"\xe2\x88\x88", "%fS\\xce %f0"},  // element of
    {"\xe2\x88\x89", "%fS\\xcf %f0"},  // not an element of
    {"\xe2\x88\x8b", "%fS\\x27 %f0"},  // contains as member
    {"\xe2\x88\x8f", "%fS\\xd5 %f0"},  // n-ary product
    {"\xe2\x88\x91", "%fS\\xe5 %f0"},  // n-ary summation
    {"\xe2\x88\x92", "%fS\\x2d %f0"},  // minus sign
    {"\xe2\x88\x93", "-+"},  // minus-or-plus sign
    {"\xe2\x88\x96", "\\\\"},  // set minus
    {"\xe2\x88\x97", "%fS\\x2a %f0"},  // asterisk operator
    {"\xe2\x88\x98", "%fS\\xb0 %f0"},  // ring operator
    {"\xe2\x88\x99", "%fS\\xb7 %f0"},  // bullet operator
    {"\xe2\x88\x9a", "%fS\\xd6 %f0"},  // square root
    {"\xe2\x88\x9d", "%fS\\xb5 %f0"},  // proportional to
    {"\xe2\x88\x9e", "%fS\\xa5 %f0"},  // infinity
    {"\xe2\x88\xa0", "%fS\\xd0 %f0"},  // angle
    {"\xe2\x88\xa3", "%fS\\x7c %f0"},  // divides
    {"\xe2\x88\xa7", "%fS\\xd9 %f0"},  // logical and
    {"\xe2\x88\xa8", "%fS\\xda %f0"},  // logical or
    {"\xe2\x88\xa9", "%fS\\xc7 %f0"},  // intersection
    {"\xe2\x88\xaa", "%fS\\xc8 %f0"},  // union
    {"\xe2\x88\xab", "%fS\\xf2 %f0"},  // integral
    {"\xe2\x88\xb4", "%fS\\x5c %f0"},  // therefore
    {"\xe2\x88\xb6", ":"},  // ratio
    {"\xe2\x88\xbc", "%fS\\x7e %f0"},  // tilde operator
    {"\xe2\x89\x85", "%fS\\x40 %f0"},  // approximately equal to
    {"\xe2\x89\x88", "%fS\\xbb %f0"},  // almost equal to
    {"\xe2\x89\xa0", "%fS\\xb9 %f0"},  // not equal to
    {"\xe2\x89\xa1", "%fS\\xba %f0"},  // identical to
    {"\xe2\x89\xa4", "%fS\\xa3 %f0"},  // less-than or equal to
    {"\xe2\x89\xa5", "%fS\\xb3 %f0"},  // greater-than or equal to
    {"\xe2\x89\xaa", "\\<\\<"},  // much less-than
    {"\xe2\x89\xab", "\\>\\>"},  // much greater-than
    {"\xe2\x8a\x82", "%fS\\xcc %f0"},  // subset of
    {"\xe2\x8a\x83", "%fS\\xc9 %f0"},  // superset of
    {"\xe2\x8a\x84", "%fS\\xcb %f0"},  // not a subset of
    {"\xe2\x8a\x86", "%fS\\xcd %f0"},  // subset of or equal to
    {"\xe2\x8a\x87", "%fS\\xca %f0"},  // superset of or equal to
    {"\xe2\x8a\x95", "%fS\\xc5 %f0"},  // circled plus
    {"\xe2\x8a\x97", "%fS\\xc4 %f0"},  // circled times
    {"\xe2\x8a\xa5", "%fS\\x5e %f0"},  // up tack
    {"\xe2\x8b\x85", "%fS\\xd7 %f0"},  // dot operator
    {"\xe2\x8b\xaf", "..."},  // midline horizontal ellipsis
    {"\xe2\x8c\x88", "%fS\\xe9 %f0"},  // left ceiling
    {"\xe2\x8c\x89", "%fS\\xf9 %f0"},  // right ceiling
    {"\xe2\x8c\x8a", "%fS\\xeb %f0"},  // left floor
    {"\xe2\x8c\x8b", "%fS\\xfb %f0"},  // right floor
    {"\xe2\x97\x8a", "%fS\\xe0 %f0"},  // lozenge
    {"\xe2\x99\xa0", "%fS\\xaa %f0"},  // black spade suit
    {"\xe2\x99\xa3", "%fS\\xa7 %f0"},  // black club suit
    {"\xe2\x99\xa5", "%fS\\xa9 %f0"},  // black heart suit
    {"\xe2\x99\xa6", "%fS\\xa8 %f0"},  // black diamond suit
    {"\xe2\x9f\xa8", "%fS\\xe1 %f0"},  // mathematical left angle bracket
    {"\xe2\x9f\xa9", "%fS\\xf1 %f0"},  // mathematical right angle bracket
    {"\xe2\x9f\xb5", "%fS\\xac %f0"},  // long leftwards arrow
    {"\xe2\x9f\xb6", "%fS\\xae %f0"},  // long rightwards arrow
    {"\xe2\x9f\xb8", "%fS\\xdc %f0"},  // long leftwards double arrow
    {"\xe2\x9f\xb9", "%fS\\xde %f0"},  // long rightwards double arrow
    {"\xe2\x9f\xba", "%fS\\xdb %f0"},  // long left right double arrow
    {"\xe3\x80\x80", " "},  // ideographic space
    {"\xe3\x80\x88", "%fS\\xe1 %f0"},  // left angle bracket
    {"\xe3\x80\x89", "%fS\\xf1 %f0"},  // right angle bracket
    {"\xef\xac\x80", "ff"},  // latin small ligature ff
    {"\xef\xac\x81", "\\xde "},  // latin small ligature fi
    {"\xef\xac\x82", "\\xdf "},  // latin small ligature fl
    {"\xef\xac\x83", "ffi"},  // latin small ligature ffi
    {"\xef\xac\x84", "ffl"},  // latin small ligature ffl
    {"\xef\xac\x85", "st"},  // latin small ligature long s t
    {"\xef\xac\x86", "st"},  // latin small ligature st
    {"\xef\xbb\xbf", ""},  // zero width no-break space

    {nullptr, nullptr},
};

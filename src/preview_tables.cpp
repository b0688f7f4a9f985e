// The preview's fixed vocabulary.
#include "preview_tables.h"

// A statement is found here by its lower-case name, and the null-named last row ends the search,
// so new rows go above it. An arg of 0 is a real slot for PR_MEASURE (PM_LEFT) and PR_PARBOOL
// (PB_AUTONUMBER), while rows such as tolerance and blocksize share kind and arg and differ by
// name alone. Font flags clear first and then set: from 0x62 (bold, italic, subscript),
// superscript clears 0x03 and sets 0x01, giving 0x61. The 0x7c of plain covers the five styles
// from italic to oblique and leaves the two script bits, which normal clears.
const prim_row preview_primitives[] = {
    // name                    kind              arg           clear                      belongs
    // -- whole-file statements
    {"mml",                    PR_SKIP,          0,            0,                         0},
    {"comment",                PR_SKIP,          0,            0,                         0},
    {"!definemacro",           PR_DEFINEMACRO,   0,            0,                         0},
    {"!definechar",            PR_DEFINECHAR,    0,            0,                         0},
    {"!alias",                 PR_ALIAS,         0,            0,                         0},
    {"include",                PR_INCLUDE,       0,            0,                         0},
    {"units",                  PR_UNITS,         0,            0,                         0},
    {"message",                PR_MESSAGE,       0,            0,                         0},
    {"endofinput",             PR_ENDOFINPUT,    0,            0,                         0},
    // -- fonts
    {"!definefont",            PR_DEFINEFONT,    0,            0,                         0},
    {"family",                 PR_FAMILY,        0,            0,                         IN_FONT | IN_PAR},
    {"pts",                    PR_PTS,           0,            0,                         IN_FONT | IN_PAR},
    {"italic",                 PR_FONTFLAG,      FS_ITALIC,    0,                         IN_FONT | IN_PAR},
    {"noitalic",               PR_FONTFLAG,      0,            FS_ITALIC,                 IN_FONT | IN_PAR},
    {"bold",                   PR_FONTFLAG,      FS_BOLD,      0,                         IN_FONT | IN_PAR},
    {"nobold",                 PR_FONTFLAG,      0,            FS_BOLD,                   IN_FONT | IN_PAR},
    {"underline",              PR_FONTFLAG,      FS_UNDERLINE, 0,                         IN_FONT | IN_PAR},
    {"nounderline",            PR_FONTFLAG,      0,            FS_UNDERLINE,              IN_FONT | IN_PAR},
    {"strike",                 PR_FONTFLAG,      FS_STRIKE,    0,                         IN_FONT | IN_PAR},
    {"nostrike",               PR_FONTFLAG,      0,            FS_STRIKE,                 IN_FONT | IN_PAR},
    {"oblique",                PR_FONTFLAG,      FS_OBLIQUE,   0,                         IN_FONT | IN_PAR},
    {"nooblique",              PR_FONTFLAG,      0,            FS_OBLIQUE,                IN_FONT | IN_PAR},
    {"plain",                  PR_FONTFLAG,      0,            0x7c,                      IN_FONT | IN_PAR},
    {"normal",                 PR_FONTFLAG,      0,            0x03,                      IN_FONT | IN_PAR},
    {"superscript",            PR_FONTFLAG,      FS_SUPERSCRIPT, 0x03,                    IN_FONT | IN_PAR},
    {"subscript",              PR_FONTFLAG,      FS_SUBSCRIPT, 0x03,                      IN_FONT | IN_PAR},
    // -- paragraphs
    {"!definepar",             PR_DEFINEPAR,     0,            0,                         0},
    {"!definetag",             PR_DEFINETAG,     0,            0,                         0},
    {"par",                    PR_PAR,           0,            0,                         0},
    {"leftindent",             PR_MEASURE,       PM_LEFT,      0,                         IN_PAR},
    {"rightindent",            PR_MEASURE,       PM_RIGHT,     0,                         IN_PAR},
    {"firstindent",            PR_MEASURE,       PM_FIRST,     0,                         IN_PAR},
    {"spacebefore",            PR_MEASURE,       PM_BEFORE,    0,                         IN_PAR},
    {"spaceafter",             PR_MEASURE,       PM_AFTER,     0,                         IN_PAR},
    {"leading",                PR_MEASURE,       PM_LEADING,   0,                         IN_PAR},
    {"alignment",              PR_ALIGNMENT,     0,            0,                         IN_PAR},
    {"autonumber",             PR_PARBOOL,       PB_AUTONUMBER, 0,                        IN_PAR},
    {"hyphenate",              PR_PARBOOL,       PB_HYPHENATE, 0,                         IN_PAR},
    {"columntop",              PR_PARBOOL,       PB_COLUMNTOP, 0,                         IN_PAR},
    {"withnext",               PR_PARBOOL,       PB_WITHNEXT,  0,                         IN_PAR},
    {"forcefont",              PR_PARBOOL,       PB_FORCEFONT, 0,                         IN_PAR},
    {"tolerance",              PR_PARNUMBER,     0,            0,                         IN_PAR},
    {"blocksize",              PR_PARNUMBER,     0,            0,                         IN_PAR},
    {"numberformat",           PR_NUMBERFORMAT,  0,            0,                         IN_PAR},
    {"tabstops",               PR_TABSTOPS,      0,            0,                         IN_PAR},
    {"tabstoptype",            PR_TABSTOPTYPE,   0,            0,                         IN_PAR | IN_TABS},
    {"tabstopleader",          PR_TABSTOPLEADER, 0,            0,                         IN_PAR | IN_TABS},
    {"tabstop",                PR_TABSTOP,       0,            0,                         IN_PAR | IN_TABS},
    // -- the document: headers, footers and pages
    {"leftheader",             PR_DOCSTRING,     0,            0,                         0},
    {"centerheader",           PR_DOCSTRING,     0,            0,                         0},
    {"rightheader",            PR_DOCSTRING,     0,            0,                         0},
    {"leftfooter",             PR_DOCSTRING,     0,            0,                         0},
    {"centerfooter",           PR_DOCSTRING,     0,            0,                         0},
    {"rightfooter",            PR_DOCSTRING,     0,            0,                         0},
    {"headertopmargin",        PR_DOCMEASURE,    0,            0,                         0},
    {"headerbottommargin",     PR_DOCMEASURE,    0,            0,                         0},
    {"headerleftmargin",       PR_DOCMEASURE,    0,            0,                         0},
    {"headerrightmargin",      PR_DOCMEASURE,    0,            0,                         0},
    {"pagewidth",              PR_DOCMEASURE,    0,            0,                         0},
    {"pageheight",             PR_DOCMEASURE,    0,            0,                         0},
    {"topmargin",              PR_DOCMEASURE,    0,            0,                         0},
    {"bottommargin",           PR_DOCMEASURE,    0,            0,                         0},
    {"leftmargin",             PR_DOCMEASURE,    0,            0,                         0},
    {"rightmargin",            PR_DOCMEASURE,    0,            0,                         0},
    {"columngap",              PR_DOCMEASURE,    0,            0,                         0},
    {"firstpageheader",        PR_DOCBOOL,       0,            0,                         0},
    {"firstpagefooter",        PR_DOCBOOL,       0,            0,                         0},
    {"doublesided",            PR_DOCBOOL,       0,            0,                         0},
    {"firstpageleft",          PR_DOCBOOL,       0,            0,                         0},
    {"columns",                PR_DOCNUMBER,     0,            0,                         0},
    {"firstpagenumber",        PR_DOCNUMBER,     0,            0,                         0},
    {"headerfont",             PR_HEADERFONT,    0,            0,                         0},
    {"headerpagenumberstyle",  PR_PAGENUMSTYLE,  0,            0,                         0},
    // -- text
    {"character",              PR_CHARACTER,     0,            0,                         0},
    {"aframe",                 PR_AFRAME,        0,            0,                         0},
    {"marker",                 PR_MARKER,        0,            0,                         0},
    {nullptr,                  PR_SKIP,          0,            0,                         0},
};

// The codes are in the importer's own character set, not Unicode. Those from 128 up go through
// preview_frameroman: bullet is 165, or 0xA5, whose slot 37 holds U+2022, and yen is 180, or 0xB4,
// whose slot 52 holds U+00A5. The codes 4, 5, 6, 9 and 13 lie below that table's range and have no
// slot there, so they need handling of their own.
const predefined_row preview_predefined[] = {
    {"tab", 9},      {"hardreturn", 13}, {"hardspace", 4},    {"nohyphen", 5},
    {"dischyphen", 6}, {"bullet", 165},  {"cent", 162},       {"pound", 163},
    {"yen", 180},    {"endash", 208},    {"emdash", 209},     {"dagger", 160},
    {"doubledagger", 224},
    {nullptr, 0},
};

// A number times its unit's factor gives points: 0.5 with the inch mark is 36, and 2.54 cm is 72.
// The spellings are not those of preview_mif_units: inch is known only here, and point,
// millimeter, centimeter and the didot units only there, so a unit added to one table is not
// thereby known to the other.
const unit_row preview_units[] = {
    {"in", 72.0}, {"inch", 72.0}, {"\"", 72.0}, {"cm", 72.0 / 2.54}, {"mm", 72.0 / 25.4},
    {"pica", 12.0}, {"pc", 12.0}, {"pt", 1.0},
    {nullptr, 0.0},
};

// The order carries the meaning: a word's position, compared with preview_true_bools, tells yes
// from no. The word 1 stands at position 4 and means yes, while no stands at position 5 and is the
// first of the false ones.
const char *const preview_bools[] = {"yes", "y", "true", "t", "1", "no", "n", "false", "f", "0", nullptr};
// This has to change along with the list above. A true word added at the front without raising it
// would push 1 to position 5, where it would read as no.
const int preview_true_bools = 5;
// Each full word is followed by its short form, and both need an entry at the same position in the
// CSS list below. A word added here without its partner there would shift the later alignments or
// index past the end.
const char *const preview_par_alignments[] = {"left", "l", "right", "r", "center", "c", "leftright", "lr", nullptr};
// Runs parallel to preview_par_alignments: leftright at position 6 and lr at 7 both give justify.
// This list has no closing null, so it can be indexed only with a position already found among the
// eight words above.
const char *const preview_par_alignment_css[] = {"left", "left", "right", "right", "center", "center", "justify", "justify"};
// Words and short forms alternate as in the alignments, so halving a position gives the same type
// for both: decimal at 6 and d at 7 both give 3. The fourth pair differs from the paragraph list,
// which has leftright there, so the two cannot be swapped for each other.
const char *const preview_tab_types[] = {"left", "l", "right", "r", "center", "c", "decimal", "d", nullptr};
// There are no short forms here, so each position is a style of its own, from 0 for arabic to 4
// for ucalpha. The words for lower and upper case differ only in their first letter.
const char *const preview_page_number_styles[] = {"arabic", "lcroman", "ucroman", "lcalpha", "ucalpha", nullptr};

// Indexed by the code minus 0x80, so codes below 0x80 must be dealt with before the lookup.
// Character 210, or 0xD2, is slot 82 and gives U+201C, an opening double quote. No slot is 0: the
// last one, for 0xFF, holds U+FFFD, the Unicode replacement character, so a result needs no test
// for emptiness, unlike one from preview_symbol. The trailing comments give the code of each row's
// first entry.
const unsigned short preview_frameroman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x00A6, 0x00C6, 0x00D8,  // 0xA8
    0x00D7, 0x00B1, 0x00F0, 0x0160, 0x00A5, 0x00B5, 0x00B9, 0x00B2,  // 0xB0
    0x00B3, 0x00BC, 0x00BD, 0x00AA, 0x00BA, 0x00BE, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x00D0, 0x0192, 0x00DD, 0x00FD, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00FE, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x00DE,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0x0161, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x20AC, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02C7, 0x017D, 0x02DA, 0x00B8, 0x02DD, 0x017E, 0xFFFD,  // 0xF8
};

// Indexed by the code minus 0x20, not 0x80 as above; a code below 0x20 would fall before the
// array. The letter a, 0x61, is slot 65 and gives U+03B1, a Greek alpha. Codes 0x7F to 0x9F, 0xF0
// and 0xFF hold 0, which means no character and must not be written out as one. The mapping cannot
// be reversed uniquely: 0xD2 and 0xE2 both give U+00AE, and the two codes after each repeat in the
// same way.
const unsigned short preview_symbol[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,  // 0x20
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 0x40
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 0x48
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 0x50
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,  // 0x58
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // 0x60
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 0x68
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 0x70
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,       // 0x78
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x80
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x88
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x90
    0,      0,      0,      0,      0,      0,      0,      0,       // 0x98
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // 0xA0
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // 0xA8
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // 0xB0
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,  // 0xB8
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // 0xC0
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // 0xC8
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // 0xD0
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // 0xD8
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,  // 0xE0
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,  // 0xE8
    0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,  // 0xF0
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,       // 0xF8
};

// The position is the marker number, so the order is fixed: 2 is Index and 8 is Hypertext. Numbers
// 11 to 25 have only a numbered label. The list has no closing null, and a number outside 0 to 25
// must be caught before it is used as an index.
const char *const preview_marker_types[26] = {
    "Header/Footer $1", "Header/Footer $2", "Index", "Comment", "Subject", "Author",
    "Glossary", "Equation", "Hypertext", "Cross-Ref", "Conditional Text", "Type 11",
    "Type 12", "Type 13", "Type 14", "Type 15", "Type 16", "Type 17", "Type 18",
    "Type 19", "Type 20", "Type 21", "Type 22", "Type 23", "Type 24", "Type 25",
};

// The values are finished HTML, either UTF-8 bytes or markup, and go out unescaped: escaping would
// show the soft hyphen's entity or the line break's tag as text. The names are in mixed case,
// unlike those of the other tables, so a lookup with a lowered name has to ignore case. A hex
// escape in C++ takes in every hex digit that follows, so text added after one needs a separate
// string literal.
const mif_char_row preview_mif_chars[] = {
    {"Tab",          "\t"},
    {"HardReturn",   "<br>"},
    {"HardSpace",    "\xc2\xa0"},          // U+00A0
    {"NumberSpace",  "\xe2\x80\x87"},      // U+2007
    {"ThinSpace",    "\xe2\x80\x89"},      // U+2009
    {"EnSpace",      "\xe2\x80\x82"},      // U+2002
    {"EmSpace",      "\xe2\x80\x83"},      // U+2003
    {"HardHyphen",   "\xe2\x80\x91"},      // U+2011
    {"SoftHyphen",   "&shy;"},
    {"DiscHyphen",   "&shy;"},
    {"NoHyphen",     "\xe2\x80\x8d"},      // U+200D, a zero-width joiner
    {"EmDash",       "\xe2\x80\x94"},      // U+2014
    {"EnDash",       "\xe2\x80\x93"},      // U+2013
    {"Bullet",       "\xe2\x80\xa2"},      // U+2022
    {"Cent",         "\xc2\xa2"},          // U+00A2
    {"Pound",        "\xc2\xa3"},          // U+00A3
    {"Yen",          "\xc2\xa5"},          // U+00A5
    {"Dagger",       "\xe2\x80\xa0"},      // U+2020
    {"DoubleDagger", "\xe2\x80\xa1"},      // U+2021
    {nullptr,        nullptr},
};

const unit_row preview_mif_units[] = {
    {"pt", 1},       {"point", 1},       {"\"", 72},    {"in", 72},
    {"mm", 72 / 25.4}, {"millimeter", 72 / 25.4}, {"cm", 72 / 2.54}, {"centimeter", 72 / 2.54},
    {"pc", 12},      {"pica", 12},       {"dd", 0.01483 * 72}, {"didot", 0.01483 * 72},
    {"cc", 12 * 0.01483 * 72}, {"cicero", 12 * 0.01483 * 72},
    {nullptr, 0},
};

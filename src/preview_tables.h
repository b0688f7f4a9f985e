// The preview's fixed vocabulary: the importer's statements and
// predefined names, units and keywords, and the two character sets.
#ifndef PAXDOC_PREVIEW_TABLES_H
#define PAXDOC_PREVIEW_TABLES_H

// What a statement the importer knows does.
enum prim_kind {
    PR_SKIP,          // <MML ...>, <Comment ...>: skipped with what they hold
    PR_DEFINEMACRO,   // <!DefineMacro name "text">
    PR_DEFINECHAR,    // <!DefineChar c "text">
    PR_ALIAS,         // <!Alias new old>
    PR_INCLUDE,       // <Include file>
    PR_UNITS,         // <Units unit>
    PR_FAMILY,        // <Family name>
    PR_PTS,           // <pts size>
    PR_FONTFLAG,      // <Bold>, <NoItalic>, <Plain> ...
    PR_DEFINEFONT,    // <!DefineFont name ...>
    PR_PAR,           // <Par>
    PR_MEASURE,       // <LeftIndent 0.5"> ...
    PR_ALIGNMENT,     // <Alignment Left>
    PR_PARBOOL,       // <Autonumber Yes> ...
    PR_PARNUMBER,     // <Tolerance 2>, <BlockSize 1>
    PR_NUMBERFORMAT,  // <NumberFormat "...">
    PR_TABSTOPTYPE,   // <TabStopType L> (inside <TabStops>)
    PR_TABSTOPLEADER, // <TabStopLeader c>
    PR_TABSTOP,       // <TabStop 1.5">
    PR_TABSTOPS,      // <TabStops ...>
    PR_DEFINEPAR,     // <!DefinePar name ...>
    PR_DEFINETAG,     // <!DefineTag name>
    PR_DOCSTRING,     // <LeftHeader "..."> ...
    PR_DOCMEASURE,    // <PageWidth 8.5"> ...
    PR_DOCBOOL,       // <DoubleSided Yes> ...
    PR_DOCNUMBER,     // <Columns 2> ...
    PR_HEADERFONT,    // <HeaderFont ...>
    PR_PAGENUMSTYLE,  // <HeaderPageNumberStyle Arabic>
    PR_CHARACTER,     // <Character 210> or <Character \xd2 >
    PR_MESSAGE,       // <Message "...">
    PR_AFRAME,        // <AFrame ...>, copied to MIF
    PR_MARKER,        // <Marker ...>, copied to MIF
    PR_ENDOFINPUT,    // <EndOfInput>
};

// Which definition blocks a statement belongs in.
enum { IN_FONT = 1, IN_PAR = 2, IN_TABS = 4 };

// Font style bits.
enum {
    FS_ITALIC = 0x40, FS_BOLD = 0x20, FS_UNDERLINE = 0x10, FS_STRIKE = 0x08,
    FS_OBLIQUE = 0x04, FS_SUBSCRIPT = 0x02, FS_SUPERSCRIPT = 0x01,
};

// Paragraph measures, in the order of their slots.
enum { PM_LEFT, PM_RIGHT, PM_FIRST, PM_BEFORE, PM_AFTER, PM_LEADING, PM_COUNT };
// Paragraph yes/no properties.
enum { PB_AUTONUMBER, PB_HYPHENATE, PB_COLUMNTOP, PB_WITHNEXT, PB_FORCEFONT, PB_COUNT };

struct prim_row {
    const char *name;    // lower case; statement names are case-insensitive
    prim_kind kind;
    int arg;             // measure or flag slot; for font flags the bits set
    int clear;           // font flags: the bits cleared first
    int belongs;         // IN_FONT, IN_PAR, IN_TABS: blocks it may stand in
};
extern const prim_row preview_primitives[];   // ends with a null name

struct predefined_row {
    const char *name;
    int code;            // the character it stands for
};
extern const predefined_row preview_predefined[];  // ends with a null name

struct unit_row {
    const char *name;
    double points;       // points per unit
};
extern const unit_row preview_units[];        // ends with a null name

// Keyword sets, each a null-terminated list of lower-case words.
extern const char *const preview_bools[];      // yes ... first the true ones
extern const int preview_true_bools;           // how many of them mean yes
extern const char *const preview_par_alignments[];  // with their CSS below
extern const char *const preview_par_alignment_css[];
extern const char *const preview_tab_types[];
extern const char *const preview_page_number_styles[];

// The importer's character set above 0x7F, as Unicode.
extern const unsigned short preview_frameroman[128];
// The Symbol font's encoding from 0x20 to 0xFF, as Unicode (0 where empty).
extern const unsigned short preview_symbol[224];

// The special characters a MIF <Char> names, as HTML.
struct mif_char_row {
    const char *name;
    const char *html;
};
extern const mif_char_row preview_mif_chars[];  // ends with a null name

// The units of MIF numbers, as written after them.
extern const unit_row preview_mif_units[];      // ends with a null name

// MIF marker types by number.
extern const char *const preview_marker_types[26];

#endif

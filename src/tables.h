// The built-in vocabulary: commands, environments, characters and formats.
#ifndef PAXDOC_TABLES_H
#define PAXDOC_TABLES_H

#include <cstdint>

// A descriptor row: the key and the template run for it.  Every table of
// rows ends with a row whose name is null.
struct cmd_entry {
    const char *name;
    const char *tmpl;
};

// Matching modes: how the body of an environment is converted.
enum {
    MATH_MODE = 0,
    VERBATIM_MODE = 1,
    PARA_OR_LR_MODE = 2,
    MATH_ARRAY_MODE = 3,
    TABLE_MODE = 4
};

struct env_entry {
    const char *name;
    const char *begin_tmpl;
    const char *end_tmpl;
    const char *paratag;  // null: the environment has no paragraph tag
    char blank_code;      // 'N', 'P' or ' '
    char amp_code;        // 'P', 'H' or ' '
    int mode;             // matching mode of the body
};

struct char_format {
    const char *tag;     // one of the tag constants; paragraph formats point at it
    const char *family;  // one of the family strings, compared by identity
    int16_t size;
    int16_t font;        // style flags
};

struct para_format {
    const char *tag;
    const char *char_tag;  // the very tag object of a chfmttable row
    const char *alignment;
    float left_indent;
    float first_indent;
    float right_indent;
    int16_t leading;
    int16_t space_before;
    int16_t space_after;
    unsigned char hyphenate;
    const char *number_format;  // null: no autonumbering
    const char *tab_stops;      // null: no tab-stop statement
};

extern const char TIMESFAMILY[];
extern const char SYMBOLFAMILY[];
extern const char COURIERFAMILY[];
extern const char HELVETICAFAMILY[];

extern const cmd_entry commands[];
extern const cmd_entry special_chars[];
extern const cmd_entry slash_chars[];
extern const cmd_entry accent_tab[];

extern const cmd_entry dollardollar;
extern const cmd_entry endoffile;
extern const cmd_entry dashdash;
extern const cmd_entry dashdashdash;
extern const cmd_entry leftdquote;
extern const cmd_entry rightdquote;
extern const cmd_entry other;
extern const cmd_entry untranslated;

extern const env_entry environments[];
// The prototype of environments the table lacks; each run keeps a copy
// that the driver adjusts at start.
extern const env_entry bad_env_initial;

// Rows that -x adds, or puts in the place of built-in rows of the same name.
extern const cmd_entry extended_commands[];
extern const cmd_entry extended_slash_chars[];
extern const env_entry extended_environments[];
// Accented letters of the character set that accent_tab lacks.
extern const cmd_entry extended_accent_tab[];
// Characters of a UTF-8 source beyond Latin-1: the name is the character's
// UTF-8 bytes.
extern const cmd_entry utf8_chars[];
// What -x makes of a command without a row: nothing, as LaTeX prints no
// command names; -U still reports it and its braced arguments convert as
// text, while in the text an overlay and an optional argument right after
// it go with it.
extern const cmd_entry extended_untranslated;
// What -x makes of a macro of the document whose use does not match its
// definition: nothing, the rest converting as text.
extern const cmd_entry extended_unmatched;
// A character made to begin and end verbatim text (\MakeShortVerb).
extern const cmd_entry extended_short_verb;


// The format tables, their rows counted without the closing row; a run's
// used marks are kept by row.
constexpr unsigned CHAR_FORMAT_ROWS = 27;
constexpr unsigned PARA_FORMAT_ROWS = 59;
// The rows before this one are the built-in vocabulary's; those after it
// are -x's (a footnote's text).
constexpr unsigned BUILT_IN_PARA_ROWS = 58;
extern const char_format chfmttable[CHAR_FORMAT_ROWS + 1];
extern const para_format paratable[PARA_FORMAT_ROWS + 1];

// What ends a list, by its level from the top one: a paragraph whose format
// resets that level's counter.
constexpr int LIST_LEVELS = 4;
extern const char *const list_closings[LIST_LEVELS];

#endif

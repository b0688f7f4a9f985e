// The MML reader: the input in blocks, the texts of macros and defined
// characters read in its place, escapes, the parts of a statement, the
// next thing in the text, and the bodies of <Marker> and <AFrame>.
#ifndef PAXDOC_PREVIEW_READER_H
#define PAXDOC_PREVIEW_READER_H

#include <cstdio>
#include <string>

#include "preview_state.h"

// Starts reading `in`, its first block read.
void start_input(preview_run &r, FILE *in);
// The first block begins with `head` (lower case when `any_case`).
bool input_starts_with(const preview_run &r, const char *head, bool any_case);

// Reads one character without looking at escapes (the importer's
// quick_next_char).
void quick_next(preview_run &r);
// Reads one character with escapes applied (the importer's next_char).
void next_char(preview_run &r);
// Gives the current character back, to be read again next.
void un_next(preview_run &r);
// Starts reading a stored text (an index into r.in.bodies); expansion
// beyond a bound linear in the input read is dropped, so that
// self-referring macros end.
void push_text(preview_run &r, size_t body);
// The value of a hex digit, or -1.
int hex_value(int c);

// The parts of a statement. Each reports what it does not find, naming
// the statement by `what`.
void skip_spaces(preview_run &r);
// A name: `must` reports an empty one.
std::string scan_name(preview_run &r, bool must);
// Reads up to the statement's '>'; anything else before it is junk.
void terminate(preview_run &r);
// Skips to the '>' that balances the statement; tells whether only blanks
// came before it.
bool skip_balanced(preview_run &r, const std::string &what);
// A "string": escapes apply, and the first '"' ends it, escaped or not.
// Kept in `out` unless it is null; false when there is none.
bool scan_string(preview_run &r, const char *what, std::string *out);
bool scan_real(preview_run &r, const std::string &what, double *value);
// A measure in points: a number and an optional unit. A word that is no
// unit is read again as input, as the importer does.
bool scan_measure(preview_run &r, const std::string &what, double *points);
// The index of a word of `allowed` (lower case), or -1.
int scan_keyword(preview_run &r, const char *const *allowed, const std::string &what);
long scan_number(preview_run &r, const std::string &what);
// One character, after at most one blank.
int scan_char(preview_run &r);

enum cmd_kind { CMD_CHAR, CMD_IMPLICITPAR, CMD_RB, CMD_STMT, CMD_END };

// The next thing in the text: a character, a paragraph break, a stray
// '>', a statement (its name in r.in.stmt) or the end.
cmd_kind next_cmd(preview_run &r);

// The body of <Marker ...> or <AFrame ...>, as the importer copies it to
// MIF: balanced on '<' and '>', MML escapes read; \\ \< \> keep their
// backslash in a marker.
std::string read_mif_body(preview_run &r, bool marker);

// The fast path of text: after a character of the file, the plain bytes
// that follow it in the block read, and single blanks between them, go
// straight to the body, unless a character given back or a pushed text
// comes first, some character is defined, or the caller asks for one
// character at a time. The caller sees that the page takes them as they
// are (text_goes_straight); the character-by-character reading gives the
// same.
void copy_plain_run(preview_run &r);

#endif

// Every diagnostic paxdoc writes: its name, whether it carries the location
// prefix, and its text as a print format. The README's table of diagnostics
// lists the same texts; tests/readme_diagnostics.py holds the two together.
#ifndef PAXDOC_MESSAGES_H
#define PAXDOC_MESSAGES_H

// Diagnostics are named by small consecutive integers, and a constant table in the same order
// supplies the print format and placement for each. An identifier doubles as the index of its row,
// so a new message needs an enumerator and a row at the same position in both lists. The format
// fixes the number, order and types of the arguments that go with an identifier. Enumerators that
// belong after the location prefix come first, followed by those written plain.
enum diag_id {
    // Found in the document: after the location prefix.
    MSG_UNKNOWN_COMMAND,
    // The code point is printed in at least four hex digits: 0xE9 gives U+00E9, while 0x1F600
    // gives U+1F600.
    MSG_UNKNOWN_CHARACTER,
    MSG_MISSING_DEFINITION,
    // The format has no blank between "sequence" and its %s, so the string has to bring its own
    // leading blank: " c3 28" reads as "sequence c3 28 read".
    MSG_INVALID_UTF8_SEQUENCE,
    // Takes one byte as a number, not as a string: 0xE9 prints as e9.
    MSG_INVALID_UTF8_BYTE,
    MSG_UNCLOSED_AT_EOF,
    MSG_MISMATCHED_CLOSER,
    // Two strings and then a long long: the closing name, the opening name, the opening line.
    // Swapping the names still compiles but reverses the meaning.
    MSG_ENV_NAME_MISMATCH,
    MSG_INAPPROPRIATE_USE,
    MSG_TEXT_NOT_CONVERTED,
    MSG_NESTED_TOO_DEEP,
    MSG_UNCLOSED_VERBATIM,
    MSG_VERB_WHITE_SPACE,
    MSG_UNTERMINATED_VERB,
    MSG_MISMATCHED_BRACE,
    // Takes the accent as a single character, which the format puts after a backslash: '^' gives
    // \^{..}.
    MSG_BAD_ACCENT,
    MSG_DEF_IN_MATH,
    MSG_DEF_WITHOUT_NAME,
    MSG_FILE_NOT_FOUND,
    MSG_INCLUDED_TOO_DEEP,
    MSG_ALREADY_BEING_READ,
    MSG_INCLUDED_NOT_TEXT,
    // The count is an unsigned long long; a narrower argument has to be cast to match %llu.
    MSG_CONTROL_BYTES,
    MSG_OUTSIDE_MATH,
    MSG_INSIDE_MATH,
    MSG_NOT_EXPANDED,
    MSG_EXPANSION_TOO_LONG,
    MSG_USE_MISMATCH,
    MSG_OUTPUT_OVERFLOW,
    // The doubled percent sign prints one, so insertion 3 is reported as "%I3 ignored".
    MSG_INSERTION_TOO_LONG,
    MSG_PARA_TAG_UNREGISTERED,
    MSG_CHAR_TAG_UNREGISTERED,
    // The %.*s takes two arguments, an int length and then the pointer, so a tag can be shown from
    // the middle of a longer string without being terminated there.
    MSG_BAD_CHAR_FORMAT_TAG,
    MSG_BAD_DIVERSION_NUMBER,
    MSG_UNPAIRED_DIVERSION_END,
    MSG_DIVERSION_OVERFLOW,
    MSG_BAD_INSERTION_NUMBER,
    MSG_UNSUPPORTED_MODE_CODE,
    MSG_UNKNOWN_MODE_CODE,
    MSG_BAD_FONT_CODE,
    MSG_UNKNOWN_STYLE_CODE,
    // At most 64 bytes of the value are printed, which bounds the message however long the setting
    // is.
    MSG_UNUSABLE_EPOCH,
    // Not tied to a place in the document: written as they are.
    MSG_BAD_CONTROL_CODE,
    MSG_BAD_PROC_CODE,
    MSG_BAD_TAB_SETTINGS,
    MSG_COMMAND_TABLE_FULL,
    MSG_ACCENT_TABLE_FULL,
    MSG_PARA_TABLE_FULL,
    // The file that would be written comes first, the source second.
    MSG_OVERWRITE_SOURCE,
    MSG_NOT_TEXT,
    // The system's error reports: the last %s is the system's description.
    MSG_SYSTEM_ERROR,
    MSG_TEMP_NOT_CREATED,
    MSG_TEMP_NOT_WRITTEN,
    MSG_BAD_SLASH_CHAR_ROW,
    // Stays last: counting from 0, its value is the number of messages before it, 54 here.
    MSG_COUNT
};

// AT_LINE messages follow the "File" line and the line number.
enum diag_place { AT_LINE, PLAIN };

// One row of the table. Rows are constant and point to string literals, so nothing has to be freed
// or set up at run time.
struct diag_message {
    // Lets a misplaced row be detected: the row at index 3 has to hold MSG_INVALID_UTF8_SEQUENCE,
    // whose value is 3.
    diag_id id;  // the row's own name, held against its index
    diag_place place;
    // A literal percent sign has to be doubled here.
    const char *text;  // a print format; a line feed follows it
};

// The size comes from the rows, so a forgotten row shortens the array and shifts the later
// messages down by one instead of leaving a gap. Being inline, the table is one object shared by
// all the sources that include it.
inline constexpr diag_message messages[] = {
    {MSG_UNKNOWN_COMMAND,         AT_LINE, "unknown command: %s"},
    {MSG_UNKNOWN_CHARACTER,       AT_LINE, "unknown character: U+%04X"},
    {MSG_MISSING_DEFINITION,      AT_LINE, "missing definition for %s"},
    {MSG_INVALID_UTF8_SEQUENCE,   AT_LINE, "invalid UTF-8 sequence%s read as Latin-1"},
    {MSG_INVALID_UTF8_BYTE,       AT_LINE, "invalid UTF-8 sequence %02x read as Latin-1"},
    {MSG_UNCLOSED_AT_EOF,         AT_LINE, "construct unclosed when end-of-file reached"},
    {MSG_MISMATCHED_CLOSER,       AT_LINE, "%s mismatched with construct started on line %lld"},
    {MSG_ENV_NAME_MISMATCH,       AT_LINE, "closing env. name (%s) != opening name (%s) on line %lld"},
    {MSG_INAPPROPRIATE_USE,       AT_LINE, "inappropriate use of %s inside %s mode text"},
    {MSG_TEXT_NOT_CONVERTED,      AT_LINE, "text after line %lld not converted"},
    {MSG_NESTED_TOO_DEEP,         AT_LINE, "constructs nested more than %d deep; deeper ones are converted in place"},
    {MSG_UNCLOSED_VERBATIM,       AT_LINE, "unclosed \\begin{verbatim} command"},
    {MSG_VERB_WHITE_SPACE,        AT_LINE, "`\\verb%s' must not be followed by white space"},
    {MSG_UNTERMINATED_VERB,       AT_LINE, "unterminated \\verb%s construct"},
    {MSG_MISMATCHED_BRACE,        AT_LINE, "mismatched {"},
    {MSG_BAD_ACCENT,              AT_LINE, "bad use of accent command \\%c{..}"},
    {MSG_DEF_IN_MATH,             AT_LINE, "\\def command used inside math mode"},
    {MSG_DEF_WITHOUT_NAME,        AT_LINE, "missing macro name after \\def"},
    {MSG_FILE_NOT_FOUND,          AT_LINE, "Unable to find file: %s"},
    {MSG_INCLUDED_TOO_DEEP,       AT_LINE, "%s not read: files included more than %d deep"},
    {MSG_ALREADY_BEING_READ,      AT_LINE, "%s not read: it is already being read"},
    {MSG_INCLUDED_NOT_TEXT,       AT_LINE, "%s not read: it is not a text file"},
    {MSG_CONTROL_BYTES,           AT_LINE, "stray control bytes in this file: %llu, the first on this line"},
    {MSG_OUTSIDE_MATH,            AT_LINE, "%s used outside math mode text"},
    {MSG_INSIDE_MATH,             AT_LINE, "%s used inside math mode text"},
    {MSG_NOT_EXPANDED,            AT_LINE, "%s not expanded: %s"},
    {MSG_EXPANSION_TOO_LONG,      AT_LINE, "%s not expanded: expanded text would pass %llu bytes"},
    {MSG_USE_MISMATCH,            AT_LINE, "use of %s does not match its definition"},
    {MSG_OUTPUT_OVERFLOW,         AT_LINE, "The output buffer overflowed"},
    {MSG_INSERTION_TOO_LONG,      AT_LINE, "%%I%d ignored: inserted text would pass %llu bytes"},
    {MSG_PARA_TAG_UNREGISTERED,   AT_LINE, "paragraph tag %s not registered"},
    {MSG_CHAR_TAG_UNREGISTERED,   AT_LINE, "char tag %s not registered"},
    {MSG_BAD_CHAR_FORMAT_TAG,     AT_LINE, "bad char format tag %.*s"},
    {MSG_BAD_DIVERSION_NUMBER,    AT_LINE, "bad buffer number %d for %%D control"},
    {MSG_UNPAIRED_DIVERSION_END,  AT_LINE, "unpaired use of %%D0"},
    {MSG_DIVERSION_OVERFLOW,      AT_LINE, "diversion stack overflow"},
    {MSG_BAD_INSERTION_NUMBER,    AT_LINE, "bad buffer number %d for %%I control"},
    {MSG_UNSUPPORTED_MODE_CODE,   AT_LINE, "unsupported code %c for matching mode"},
    {MSG_UNKNOWN_MODE_CODE,       AT_LINE, "unknown code %c for matching mode"},
    {MSG_BAD_FONT_CODE,           AT_LINE, "bad font code %c"},
    {MSG_UNKNOWN_STYLE_CODE,      AT_LINE, "unknown style code %c"},
    {MSG_UNUSABLE_EPOCH,          AT_LINE, "SOURCE_DATE_EPOCH=%.64s is not a usable time; the current time is used"},
    {MSG_BAD_CONTROL_CODE,        PLAIN,   "Control code %c unknown"},
    {MSG_BAD_PROC_CODE,           PLAIN,   "Proc code %%(%c) unknown"},
    {MSG_BAD_TAB_SETTINGS,        PLAIN,   "bad character in tab settings string: %s"},
    {MSG_COMMAND_TABLE_FULL,      PLAIN,   "command table full: %s left out"},
    {MSG_ACCENT_TABLE_FULL,       PLAIN,   "accent table full: %s left out"},
    {MSG_PARA_TABLE_FULL,         PLAIN,   "paragraph format table full: %s left out"},
    {MSG_OVERWRITE_SOURCE,        PLAIN,   "%s: would overwrite the source file %s"},
    {MSG_NOT_TEXT,                PLAIN,   "%s: not a text file; nothing converted"},
    {MSG_SYSTEM_ERROR,            PLAIN,   "%s: %s"},
    {MSG_TEMP_NOT_CREATED,        PLAIN,   "cannot create temp file: %s"},
    {MSG_TEMP_NOT_WRITTEN,        PLAIN,   "cannot write temp file: %s"},
    {MSG_BAD_SLASH_CHAR_ROW,      PLAIN,   "bad slash-char table entry: %s"},
};

#endif

// The reader of the document's definitions and of the arguments of their
// uses.  It reads the input as TeX forms tokens, keeping the text read:
// comments dropped, a blank line a paragraph end, blanks after a control
// word not a token of their own.  Line feeds read become CRs in the text,
// which convert as line ends and count no line: diagnostics keep the line
// of the use.
#ifndef PAXDOC_RAW_READER_H
#define PAXDOC_RAW_READER_H

#include <string>
#include <vector>

#include "lexer.h"

inline bool is_space_char(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

enum raw_kind { RAW_END, RAW_SPACE, RAW_PAR, RAW_OPEN, RAW_CLOSE, RAW_CS, RAW_CHAR };

struct raw_token {
    raw_kind kind;
    bool ignorable;    // a blank after a control word or a comment
    std::string name;  // as tokens compare: "\name", the character, " ", "\par"
};

struct raw_reader {
    std::string text;       // comments dropped, line feeds as CRs
    bool skipping = false;  // blanks here follow a control word or a comment
    bool ran_out = false;   // the input ended within a group
    const line_number line = current_line();  // where reading began

    // Keeps the lookahead in the text and reads past it.
    void take();
    void skip_comment();
    raw_kind next(raw_token &t);
    // Blanks, line ends and comments.
    void skip_spaces();
    raw_kind next_nonspace(raw_token &t);
    // The rest of a group whose "{" was read, up to its "}"; its text goes
    // to `inner`.
    bool group(std::string *inner);
    // One token or a braced group, after blanks.
    bool argument(std::string &arg);
    // After blanks, an argument in brackets, if one follows; brackets
    // within braces do not end it.
    bool optional(std::string &arg, bool &given);
    // The tokens up to `delimiter`, at brace depth 0; a paragraph end that
    // is not the delimiter ends the search.  An argument that is one braced
    // group loses its braces.
    bool delimited(const std::vector<std::string> &delimiter, std::string &arg);
    // The braced name of an environment: a word of at most 255 characters,
    // read no further, as every \begin and \end is looked at.
    bool environment_name(std::string &name);
    // Puts what was read back before the input, to be converted as it
    // would have been.
    void give_back();
};

#endif

// Lookup tables and the tokeniser.
#ifndef PAXDOC_LEXER_H
#define PAXDOC_LEXER_H

#include <cstddef>
#include <cstdio>

#include "paxdoc.h"
#include "tables.h"

// A buffered source file.  Reading folds each CR LF pair into one line feed.
struct instream {
    FILE *fp;
    unsigned char *pos;
    unsigned char *end;
    bool at_eof;
    int error;  // errno of a failed read, else 0
    unsigned char buf[1 << 16];
};

instream *instream_open(FILE *fp);
// Closes the stream's file too, unless it is the standard input.
void instream_close(instream *s);
bool instream_refill(instream *s);

extern instream *f;  // the source being read
extern int ch;       // lookahead character, -1 at the end of input
extern char tokenbuffer[256];
extern unsigned char german;

inline int instream_get(instream *s)
{
    if (s->pos == s->end && !instream_refill(s))
        return -1;
    return *s->pos++;
}

inline void readch()
{
    if (ch == '\n')
        ++linenum;
    int c = instream_get(f);
    if (c == '\r' && (f->pos != f->end || instream_refill(f)) && *f->pos == '\n')
        c = *f->pos++;
    ch = c;
}

inline bool is_white(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool is_letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

extern const env_entry *math_env;
extern const env_entry *displaymath_env;
extern const env_entry *tabbing_env;

void initialize_lexer();
const cmd_entry *lookup_cmd(const char *name, size_t length);
const cmd_entry *lookup_char(int c);
const cmd_entry *lookup_slash_char(int c);
const env_entry *lookup_env(const char *name);
const cmd_entry *get_token();

#endif

// The MIF reader's statements: tokens, the statements inside one, a
// statement's value (a string, a word, a number, a measure), the rest of
// one skipped.
#ifndef PAXDOC_PREVIEW_MIF_TOKENS_H
#define PAXDOC_PREVIEW_MIF_TOKENS_H

#include <cstddef>
#include <initializer_list>
#include <string>

#include "preview_state.h"

constexpr size_t MAX_TITLE = 200;  // longest name shown in a title

std::string plain_path(const std::string &di);

void next_token(preview_run &r);
// Gives the token just read back, to be read again next.
void give_back(preview_run &r);
void skip_rest(preview_run &r, const std::string &name, long line, bool extra);
bool next_child(preview_run &r, const std::string &name, long line);
bool value(preview_run &r, const std::string &name, long line, mif_token want, std::string &out);
std::string string_value(preview_run &r, const std::string &name, long line);
std::string word_value(preview_run &r, const std::string &name, long line);
long number_value(preview_run &r, const std::string &name, long line);
bool yes_value(preview_run &r, const std::string &name, long line);

// A child holding one value, kept in `value`: a string, or a word when `word`.
struct field {
    const char *name;
    std::string *value;
    bool word;
};
void read_fields(preview_run &r, const std::string &name, long line, std::initializer_list<field> fields);

double unit_points(const std::string &u);
bool take_measure(preview_run &r, const std::string &name, long line, double *points);
bool measure_value(preview_run &r, const std::string &name, long line, double *points);

#endif

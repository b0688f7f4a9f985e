// The accent procedure: an accented letter as its row of the accent table
// (under -x of its additions too), looked up by letter and accent, or the
// accent command as the source has it.
#include "procs_accents.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "diag.h"
#include "formats.h"
#include "lexer.h"
#include "macro_expansion.h"
#include "matcher.h"
#include "procs_arguments.h"
#include "recursion.h"
#include "run_state.h"
#include "source.h"
#include "table_structure.h"
#include "tables.h"
#include "writer.h"

namespace {

unsigned accent_slot(unsigned key)
{
    return (key * 2654435761u) >> 25;
}

}  // namespace

// The first row of a pair of letter and accent wins.
accent_index::accent_index()
{
    unsigned used = 0;
    for (const cmd_entry *c = accent_tab; c->name; ++c) {
        const unsigned k = static_cast<unsigned char>(c->name[0]) << 8 | static_cast<unsigned char>(c->name[1]);
        unsigned i = accent_slot(k);
        while (row[i] && key[i] != k)
            i = (i + 1) % SLOTS;
        if (row[i])
            continue;
        if (++used == SLOTS) {
            report<MSG_ACCENT_TABLE_FULL>(c->name);
            break;
        }
        key[i] = k;
        row[i] = c;
    }
}

namespace {

// The row of `accent_tab`, or under -x of its additions, for a letter and
// an accent, if any.
const cmd_entry *accented_letter(int letter, int accent)
{
    const accent_index &accents = run.accents;
    const unsigned k = static_cast<unsigned>(letter) << 8 | static_cast<unsigned char>(accent);
    for (unsigned i = accent_slot(k); accents.row[i]; i = (i + 1) % accent_index::SLOTS)
        if (accents.key[i] == k)
            return accents.row[i];
    if (extended_run())
        for (const cmd_entry *c = extended_accent_tab; c->name; ++c)
            if (c->name[0] == letter && c->name[1] == accent)
                return c;
    return nullptr;
}

}  // namespace

unsigned AccentProc(const char *arg)
{
    int accent = static_cast<unsigned char>(arg[0]);
    if (current_env() == tabbing_env() && (accent == '=' || accent == '`' || accent == '\'')) {
        if (accent == '=' && extended_run())
            tab_stop_here();
        GProc("%!");
        return MATCH_NOTHING;
    }
    if (accent == '?' && lookahead() != -1) {
        accent = lookahead();
        readch();
    }
    skip_blanks_before_argument();
    const cmd_entry *tok = get_x_token();
    // Under -x the blanks after an accent named by a word go, as TeX drops
    // them after a control word.
    while (extended_run() && is_letter(static_cast<unsigned char>(arg[0])) && tok == &other && token_text()[0] == ' ')
        tok = get_x_token();
    const bool braced = is(tok->name, "{");
    if (braced)
        tok = get_x_token();
    // Empty braces end the accent; a closer after an accent without braces
    // is left to the construct it closes.
    const bool emptied = braced && is(tok->name, "}");
    if (!braced)
        give_back(tok);

    bool misuse = false;
    int letter = 0;
    char rest[256];
    rest[0] = '\0';
    bool fallback = false;
    if (tok == &other) {
        if (is_letter(static_cast<unsigned char>(token_text()[0]))) {
            letter = static_cast<unsigned char>(token_text()[0]);
            strcpy(rest, token_text() + 1);
        } else {
            fallback = true;
        }
    } else if (is(tok->name, "\\imath") || is(tok->name, "\\i")) {
        letter = 'i';
    } else if (is(tok->name, "\\jmath") || is(tok->name, "\\j")) {
        letter = 'j';
    } else {
        misuse = true;
    }
    if (letter) {
        if (const cmd_entry *row = accented_letter(letter, accent)) {
            run_row_template(row->tmpl);
            if (*rest)
                out().text(rest, strlen(rest));
        } else {
            fallback = true;
        }
    }
    if (fallback) {
        // The accent command as the source has it, in plain Times; the token
        // text is text, never read as template codes.
        const char *family = next_family();
        const int16_t font = next_font();
        set_next_family(TIMESFAMILY);
        set_next_font(0);
        // Under -x the letter alone, as the character set lacks it accented.
        char command[TOKEN_BUFFER_SIZE + 8];
        snprintf(command, sizeof command, "\\%c{%s}", accent, token_text());
        out().literal_text(extended_run() ? token_text() : command);
        set_next_family(family);
        set_next_font(font);
    }
    if (braced && !emptied && !is(get_x_token()->name, "}"))
        misuse = true;
    if (misuse)
        report<MSG_BAD_ACCENT>(accent);
    return MATCH_NOTHING;
}

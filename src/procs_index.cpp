// The index procedure: \index and its kin as the writer's index markers,
// each with its text, and an entry's text as it stands.
#include "procs_index.h"

#include "lexer.h"
#include "macro_expansion.h"
#include "procs_arguments.h"
#include "recursion.h"
#include "writer.h"

void read_index_entry()
{
    // A braced entry holds the groups in it and ends at the brace that
    // balances its own.  Any other ends at the first "}", which belongs to
    // the group around the entry unless the entry opened one.  An entry
    // still open at a blank line, as LaTeX allows none in it, or at the end
    // of the input ends there.
    skip_blanks_before_argument();
    const bool braced = is(get_x_token()->name, "{");
    int depth = 0;
    bool quoting = false;
    bool line_ended = false;
    for (;;) {
        const cmd_entry *tok = get_x_token();
        if (tok == &endoffile)
            return;
        if (is(token_text(), "\n")) {
            if (line_ended)
                return;
            line_ended = true;
        } else if (!is(token_text(), " ")) {
            line_ended = false;
        }
        if (is(tok->name, "{")) {
            ++depth;
        } else if (braced ? is(tok->name, "}") && depth-- == 0 : is(token_text(), "}")) {
            if (!braced && depth == 0 && is(tok->name, "}"))
                give_back(tok);
            return;
        }
        const char *text = is(token_text(), "\n") ? " " : token_text();
        if (quoting) {
            quoting = false;
            out().literal_text(is(text, "\"") ? "\"\"" : text);
        } else if (is(text, "\"")) {
            quoting = true;
        } else {
            out().literal_text(is(text, "!") ? ":" : text);
        }
    }
}

namespace {

// A part of a marker's text, read by `read`.
void marker_text(void (*read)())
{
    out().marker_text_begin();
    read();
    out().marker_text_end();
}

}  // namespace

unsigned IndexProc(const char *arg)
{
    const int kind = arg[0];
    const int emphasis = kind ? arg[1] : 0;
    int mtype;
    switch (kind) {
    case 'a': case 'n': case 's': mtype = 14; break;
    case 'c': mtype = 13; break;
    case 'e': mtype = 12; break;
    case 'm': mtype = 11; break;
    default: mtype = 2; break;
    }
    out().index_begin(mtype, emphasis == 'b' || emphasis == 'i' ? emphasis : 0);
    const bool two_parts = kind == 'a' || kind == 'n' || kind == 's';
    if (two_parts) {
        marker_text([] { match_one_unit(); });
        out().index_link(kind);
        marker_text([] { match_one_unit(); });
    } else {
        marker_text(read_index_entry);
    }
    out().index_end(two_parts ? kind : 0);
    return MATCH_NOTHING;
}

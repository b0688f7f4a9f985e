// The named procedures as templates call them: the letter table that
// "%(x)" looks them up in, the result codes of "%(D)", and the environments
// that \begin opens.
#include <cstring>
#include <string>

#include "diag.h"
#include "lexer.h"
#include "matcher.h"
#include "procs_accents.h"
#include "procs_arguments.h"
#include "procs_files.h"
#include "procs_index.h"
#include "procs_language.h"
#include "procs_references.h"
#include "procs_structure.h"
#include "procs_tex_syntax.h"
#include "procs_verbatim.h"
#include "recursion.h"
#include "source.h"

// ---- environments --------------------------------------------------------------

const env_entry *get_environment()
{
    const char *name = get_string_arg();
    // A missing name gives the bad_env entry instead of null, so callers can use the result
    // without a test.
    return name ? lookup_env(name) : &bad_env();
}

namespace {

// Handles an environment from its opening to its end within one call. An argument such as <name>
// names the environment in the template, and its body then runs to a closing brace; otherwise the
// name is read from the source.
unsigned EnvProc(const char *arg)
{
    if (arg[0] == '<') {
        const char *close = strchr(arg + 1, '>');
        // Without a closing angle bracket the name runs to the end of the argument.
        std::string name(arg + 1, close ? close : arg + strlen(arg));
        if (!nesting_full())
            handle_environment(lookup_env(name.c_str()), MATCH_CLOSE_BRACE);
        return MATCH_NOTHING;
    }
    // Taken before the name is read, since reading may move on to a later line and the mismatch
    // report should give the line of the opening.
    const line_number begin_line = current_line();
    const env_entry *env = get_environment();
    // Tested only after the name has been read, so the name does not remain in the input as text.
    if (nesting_full()) {
        flatten_environment();
        return MATCH_NOTHING;
    }
    const env_entry *closing = begin_environment(env, begin_line);
    paragraph_tag(current_env()->paratag);
    // A null result means the closing name is still to be read. Verbatim environments skip both
    // the reading and the comparison.
    if (env->mode != VERBATIM_MODE) {
        if (!closing)
            closing = get_environment();
        if (closing != env)
            report<MSG_ENV_NAME_MISMATCH>(closing->name, env->name, begin_line);
    }
    return MATCH_NOTHING;
}

// Skips as many arguments as the leading digits say: 2 skips two, and no digit skips none.
unsigned NewEnvProc(const char *arg)
{
    int count = 0;
    // The bound keeps count from overflowing: 12345 stops at 1234.
    for (; is_digit(static_cast<unsigned char>(*arg)) && count < 1000; ++arg)
        count = count * 10 + (*arg - '0');
    for (int i = 0; i < count; ++i)
        skip_arg();
    return MATCH_NOTHING;
}

}  // namespace

// ---- the letter table ----------------------------------------------------------

proc_fn procedure_for(int letter)
{
    // Made at compile time: a table made at the first call is checked for
    // at every call.
    struct letters {
        // Letters not listed below stay null, so the caller of procedure_for must test the result.
        proc_fn of[256] = {};
        constexpr letters()
        {
            const struct {
                char letter;
                proc_fn proc;
            } procedures[] = {
                {'A', AccentProc}, {'B', IndexProc},   {'C', CaptionProc}, {'D', DelimiterProc}, {'E', EnvProc},
                {'F', DefProc},    {'I', ItemProc},    {'L', ListProc},    {'N', NewEnvProc},    {'R', ReadProc},
                {'S', VSpaceProc}, {'V', VerbProc},    {'X', AppendixProc}, {'Z', DocStyleProc},
                {'G', LanguageProc}, {'M', MulticolumnProc}, {'T', DateProc},
                {'Q', FalseConditionalProc}, {'K', ShortVerbProc}, {'W', DimensionProc},
                {'H', CountProc},  {'J', ReferenceProc}, {'P', CitationProc}, {'Y', NoteProc}, {'U', GraphicsPathProc},
            };
            for (const auto &p : procedures)
                of[static_cast<unsigned char>(p.letter)] = p.proc;
        }
    };
    static constexpr letters procs;
    // The cast keeps the index within 0 to 255, even for a negative char.
    return procs.of[static_cast<unsigned char>(letter)];
}

// ---- result codes ------------------------------------------------------------

unsigned DelimiterProc(const char *arg)
{
    // The result by the argument's first character; a dollar sign depends
    // on the mode and a backslash on the character after it.
    struct results {
        // Codes are stored in one byte, so a MATCH_ value placed here must not exceed 255.
        unsigned char of[256] = {};
        constexpr results()
        {
            // An empty argument lands on slot 0 and so gives MATCH_NOTHING too.
            for (unsigned char &r : of)
                r = MATCH_NOTHING;
            // Case matters: E is the end of input, e the end of an environment.
            of[static_cast<unsigned char>('E')] = MATCH_EOF;
            of[static_cast<unsigned char>('[')] = MATCH_OPEN_BRACKET;
            of[static_cast<unsigned char>(']')] = MATCH_CLOSE_BRACKET;
            of[static_cast<unsigned char>('e')] = MATCH_END_ENV;
            of[static_cast<unsigned char>('{')] = MATCH_OPEN_BRACE;
            of[static_cast<unsigned char>('}')] = MATCH_CLOSE_BRACE;
        }
    };
    static constexpr results by_first;
    const unsigned char first = static_cast<unsigned char>(arg[0]);
    if (first == '$') {
        // The same sign opens and closes, so the mode decides: $$ in math mode gives
        // MATCH_CLOSE_DOLLARDOLLAR, elsewhere MATCH_OPEN_DOLLARDOLLAR.
        const int math = matching_mode() == MATH_MODE;
        if (arg[1] == '$')
            return math ? MATCH_CLOSE_DOLLARDOLLAR : MATCH_OPEN_DOLLARDOLLAR;
        return math ? MATCH_CLOSE_DOLLAR : MATCH_OPEN_DOLLAR;
    }
    if (first == '\\') {
        // A lone backslash has the terminating null here and takes the default.
        switch (arg[1]) {
        case '(': return MATCH_OPEN_MATH;
        case ')': return MATCH_CLOSE_MATH;
        case '[': return MATCH_OPEN_DISPLAY;
        case ']': return MATCH_CLOSE_DISPLAY;
        default: return MATCH_NOTHING;
        }
    }
    return by_first.of[first];
}

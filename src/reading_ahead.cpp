// -x: the sources read ahead (see reading_ahead.h).
#include "reading_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "argument_text.h"
#include "command_search.h"
#include "macro_scopes.h"
#include "numbering.h"
#include "paths.h"
#include "reference_store.h"

namespace {

// The environments numbered once.
bool numbered_once(std::string_view env)
{
    return env == "equation" || env == "multline";
}

bool copied_as_is(std::string_view env)
{
    static constexpr std::string_view verbatim[] = {"verbatim", "verbatim*", "lstlisting",
                                                    "comment",  "minted",    "Verbatim"};
    for (std::string_view v : verbatim)
        if (env == v)
            return true;
    return false;
}

// What the look ahead does with the definitions of the document's macros:
// a definition is passed over, and the use of one whose text holds what the
// reading counts or labels is read as that text.
const char *const commands_counted[] = {
    "\\label", "\\chapter", "\\section", "\\subsection", "\\subsubsection", "\\begin",
    "\\end",   "\\caption", "\\item",    "\\appendix",   "\\bibitem",
    "\\setcounter", "\\addtocounter", "\\stepcounter", "\\refstepcounter",
};
// The text of a heading or caption read ahead for the labels within it.
constexpr size_t LABELLED_TEXT_BOUND = 1 << 16;
// The expansions of one look ahead: at most this much text, this deep.
constexpr unsigned long long EXPANSION_BOUND = 16ull << 20;
constexpr size_t EXPANSION_DEPTH = 256;

bool counts_something(const std::vector<body_piece> &body)
{
    for (const body_piece &piece : body)
        for (const char *command : commands_counted)
            if (piece.text.find(command) != std::string::npos)
                return true;
    return false;
}

// True when `body` begins an environment whose content is copied as it
// stands: its end is not in the text read ahead.
bool begins_verbatim(const std::vector<body_piece> &body)
{
    for (const body_piece &piece : body)
        for (size_t at = piece.text.find("\\begin{"); at != std::string::npos;
             at = piece.text.find("\\begin{", at + 1)) {
            const size_t name = at + 7, close = piece.text.find('}', name);
            if (close != std::string::npos && copied_as_is(piece.text.substr(name, close - name)))
                return true;
        }
    return false;
}

// True when the uses of `def` are read ahead as their text: it counts or
// labels something, and its end is not left to the conversion alone.
bool read_as_text(const macro_def &def)
{
    for (const std::vector<std::string> &delimiter : def.delimiters)
        if (!delimiter.empty())
            return false;  // read as TeX matches them, by the conversion alone
    if (begins_verbatim(def.body))
        return false;
    return counts_something(def.body) || counts_something(def.end_body);
}

// Reads a source ahead as the conversion will convert it, for the labels
// and bibliography entries it holds, counting on a numbering of its own.
struct look_ahead_reader {
    // What is read of the sources at most, a command counting as one.
    static constexpr unsigned long long READ_BOUND = 1ull << 30;
    static constexpr size_t BLOCK = 1 << 16;
    numbering count;
    std::vector<file_id> reading;
    std::vector<std::string> envs;  // the environments open that count
    unsigned long long bytes = 0;   // read so far
    bool row_pending = false;       // a row of numbered equations ended: the next counts
    FILE *fp = nullptr;
    // The block of the file being read, read from it as a whole, so that
    // the text between commands is passed over at once.
    char *block = nullptr;
    size_t block_len = 0;
    size_t pos = 0;  // of the character after `c`
    int c = 0;
    // The first '%' of the block from where it was looked for (block_len
    // where there is none): comments are few, and the text between two
    // commands is not searched for one each time.
    size_t percent_at = 0;
    bool percent_known = false;
    // The expansions of the file being read, innermost last, each read
    // from `pos` on before what comes after it.
    struct expansion {
        std::string text;
        size_t pos;
        bool after;  // the character that followed a use
    };
    std::vector<expansion> expansions;
    unsigned long long expanded = 0;  // bytes of expansions, for the bound
    // The name read last, its first NAME_KEPT characters, with a
    // backslash before it as the keys of macros have it: in the block where
    // the name lies whole in it, else in `name_buf` (ended by a zero, which
    // find_meaning may read after a backslash alone); valid until the next
    // name is read.
    static constexpr size_t NAME_KEPT = 64;
    std::string_view name_key;
    char name_buf[1 + NAME_KEPT + 1] = {'\\'};
    std::string env_key;  // "{" and an environment's name
    // Whether each definition met is read as its text, found once.
    std::unordered_map<const macro_def *, bool> read_as_text_of;
    // The definition of a macro or environment (`key` as find_meaning
    // takes it) whose uses are read as their text, or null.
    const macro_def *counted_definition(std::string_view key)
    {
        if (!name_marked(key))
            return nullptr;  // most names a document uses have no meaning of its own
        const meaning *m = find_meaning(key);
        if (!m || m->kind != (key[0] == '{' ? meaning::ENVIRONMENT : meaning::MACRO) || !m->def)
            return nullptr;
        const macro_def *const def = m->def.get();
        const auto known = read_as_text_of.find(def);
        if (known != read_as_text_of.end())
            return known->second ? def : nullptr;
        const bool counted = read_as_text(*def);
        read_as_text_of.emplace(def, counted);
        return counted ? def : nullptr;
    }

    const macro_def *counted_environment(const std::string &env)
    {
        env_key.assign(1, '{').append(env);
        return counted_definition(env_key);
    }

    __attribute__((always_inline)) int next()
    {
        if (expansions.empty() && pos != block_len)
            return c = static_cast<unsigned char>(block[pos++]);
        return next_elsewhere();
    }

    // next() within an expansion or at the end of the block.
    __attribute__((noinline)) int next_elsewhere()
    {
        while (!expansions.empty()) {
            expansion &e = expansions.back();
            if (e.pos < e.text.size())
                return c = static_cast<unsigned char>(e.text[e.pos++]);
            expansions.pop_back();
        }
        if (pos == block_len) {
            block_len = fread(block, 1, BLOCK, fp);
            pos = 0;
            percent_known = false;
            if (block_len == 0)
                return c = EOF;
        }
        return c = static_cast<unsigned char>(block[pos++]);
    }

    // `text` is read next, then the character that was next.
    void read_next(std::string text)
    {
        if (c != EOF)
            expansions.push_back({std::string(1, static_cast<char>(c)), 0, true});
        expansions.push_back({std::move(text), 0, false});
        next();
    }

    // The arguments of a use of `def` and its text with them put in, read
    // next; an environment's end (`ending`) takes none.  Past the bounds,
    // the expansions under way are dropped, as the conversion drops one
    // that runs away, and the reading goes on after the outermost use.
    void expand(const macro_def &def, bool ending = false)
    {
        if (expansions.size() >= EXPANSION_DEPTH || expanded >= EXPANSION_BOUND) {
            // A character after a use that was read already is the one in hand.
            const bool after = !expansions.empty() && expansions.front().after;
            if (!expansions.empty() && (!after || expansions.front().pos == 0)) {
                expansions.resize(after ? 1 : 0);
                next();
            }
            return;
        }
        const int params = ending ? 0 : def.params;
        std::vector<std::string> args(static_cast<size_t>(params));
        for (int i = 0; i < params; ++i) {
            std::string &arg = args[static_cast<size_t>(i)];
            skip_blanks();
            if (i == 0 && def.has_default) {
                if (!group('[', ']', arg, 4096))
                    arg = def.default_arg;
            } else if (c == '{') {
                group('{', '}', arg, 4096);
            } else if (c == '\\') {
                next();
                name();
                arg = name_key;
            } else if (c != EOF) {
                arg = static_cast<char>(c);
                next();
            }
        }
        std::string text;
        for (const body_piece &piece : ending ? def.end_body : def.body) {
            text += piece.text;
            if (piece.param)
                text += args[static_cast<size_t>(piece.param - 1)];
        }
        expanded += text.size();
        read_next(std::move(text));
    }

    // A definition, name, parameters and bodies: nothing of it counts.
    void pass_definition(std::string_view cmd)
    {
        std::string skipped;
        const bool environment = cmd.find("environment") != std::string::npos;
        if (cmd.compare(cmd.size() - 3, 3, "def") == 0) {
            // \def\name#1#2{body}: the parameter text runs from the name
            // to the body.
            skip_blanks();
            if (c == '\\') {
                next();
                name();
            }
            while (c != '{' && c != EOF && c != '\n')
                next();
            group('{', '}', skipped, 0);
            return;
        }
        if (c == '*')
            next();
        skip_blanks();
        if (c == '\\') {
            next();
            name();
        } else {
            group('{', '}', skipped, 0);
        }
        group('[', ']', skipped, 0);
        group('[', ']', skipped, 0);
        group('{', '}', skipped, 0);
        if (environment)
            group('{', '}', skipped, 0);
    }

    // Passes over the text after `c`, a character counted already, up to
    // the next command or comment, counting each character, as the loop over
    // the file would one by one.
    void pass_text()
    {
        if (!expansions.empty()) {
            next();  // an expansion is read a character at a time
            return;
        }
        for (;;) {
            // The characters after `c` in the block, within the bound.
            const size_t end = std::min<unsigned long long>(block_len, pos + (READ_BOUND - bytes));
            const char *const from = block + pos;
            const char *const stop = static_cast<const char *>(memchr(from, '\\', end - pos));
            if (!percent_known || percent_at < pos) {
                const void *const comment = memchr(from, '%', block_len - pos);
                percent_at = comment ? static_cast<size_t>(static_cast<const char *>(comment) - block) : block_len;
                percent_known = true;
            }
            const size_t q = std::min(stop ? static_cast<size_t>(stop - block) : end, percent_at);
            bytes += q - pos;
            pos = q;
            if (next() == '\\' || c == '%' || c == EOF || bytes >= READ_BOUND)
                return;
            ++bytes;
        }
    }

    // Passes over a comment, up to the end of its line.
    void pass_comment()
    {
        while (c != '\n' && c != EOF) {
            if (expansions.empty()) {
                const void *const eol = memchr(block + pos, '\n', block_len - pos);
                pos = eol ? static_cast<size_t>(static_cast<const char *>(eol) - block) : block_len;
            }
            next();
        }
    }

    void skip_blanks()
    {
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            next();
    }

    // A delimited argument after the name, up to `bound` characters kept.
    bool group(int open, int close, std::string &text, size_t bound = TITLE_BOUND)
    {
        skip_blanks();
        if (c != open)
            return false;
        if (expansions.empty()) {
            // One that holds no group or command and ends in the block is
            // taken at once.
            const char *const from = block + pos, *const end = block + block_len;
            const char *q = from;
            while (q != end && *q != close && *q != open && *q != '\\')
                ++q;
            if (q != end && *q == close) {
                if (text.size() < bound)
                    text.append(from, std::min<size_t>(static_cast<size_t>(q - from), bound - text.size()));
                pos = static_cast<size_t>(q - block) + 1;
                next();
                return true;
            }
        }
        int depth = 0;
        for (; c != EOF; next()) {
            if (c == '\\') {
                if (text.size() < bound)
                    text += '\\';
                next();
            } else if (c == open) {
                if (depth++ == 0)
                    continue;
            } else if (c == close) {
                if (--depth == 0) {
                    next();
                    return true;
                }
            }
            if (c != EOF && text.size() < bound)
                text += static_cast<char>(c);
        }
        return false;
    }

    static bool letter(int ch) { return letters[static_cast<unsigned char>(ch)]; }  // EOF is none

    // A command's name, after its backslash.
    __attribute__((always_inline)) std::string_view name()
    {
        // A name of letters that ends in the block after a backslash is
        // taken where it lies, the backslash with it.
        if (expansions.empty() && letter(c) && pos >= 2 && block[pos - 2] == '\\') {
            const char *const from = block + pos - 1, *const end = block + block_len;
            const char *q = from + 1;
            while (q != end && letters[static_cast<unsigned char>(*q)])
                ++q;
            if (q != end) {
                name_key = {from - 1, 1 + std::min<size_t>(static_cast<size_t>(q - from), NAME_KEPT)};
                pos = static_cast<size_t>(q - block) + 1;
                c = static_cast<unsigned char>(*q);
                return {name_key.data() + 1, name_key.size() - 1};
            }
        }
        size_t n = 0;
        for (; letter(c); next())
            if (n < NAME_KEPT)
                name_buf[1 + n++] = static_cast<char>(c);
        if (n == 0 && c != EOF) {
            name_buf[1 + n++] = static_cast<char>(c);
            next();
        }
        name_buf[1 + n] = '\0';
        name_key = {name_buf, n + 1};
        return {name_key.data() + 1, name_key.size() - 1};
    }

    void skip_to_end(const std::string &env)
    {
        const std::string end = "\\end{" + env + "}";
        size_t matched = 0;
        while (next() != EOF) {
            matched = c == end[matched] ? matched + 1 : c == end[0] ? 1 : 0;
            if (matched == end.size()) {
                next();
                return;
            }
        }
    }

    void note_label(const std::string &label)
    {
        label_record &record = *label_record_of(label, true);
        if (!record.number && !record.met)
            set_label(record, {count.current, value_of(record).page, count.current_title, count.current_kind,
                               count.current_name, false});
    }

    // The labels within a heading's or caption's text, which label it.
    void note_labels_within(const std::string &text)
    {
        for (size_t at = text.find("\\label{"); at != std::string::npos; at = text.find("\\label{", at + 1)) {
            const size_t name = at + 7, close = text.find('}', name);
            if (close != std::string::npos && close - name <= 1024)
                note_label(text.substr(name, close - name));
        }
    }

    // What the look ahead does with a command: acts on it (`command`),
    // passes over the definition it makes, or neither, as for most a
    // document uses, found at once by its length.
    enum command_kind {
        OTHER, DEFINES, CHAPTER, SECTION, SUBSECTION, SUBSUBSECTION, NEWTHEOREM, APPENDIX, BEGIN, END,
        ROW_END, NONUMBER, NOTAG, ITEM, CAPTION, LABEL, BIBITEM, INPUT, INCLUDE, BIBLIOGRAPHY,
        NEWCOUNTER, SETCOUNTER, ADDTOCOUNTER, STEPCOUNTER, REFSTEPCOUNTER,
    };
    static command_kind kind_of(std::string_view cmd)
    {
        // Within a case the sizes are the same: `name` is a literal.
        const auto is = [cmd](const auto &name) { return memcmp(cmd.data(), name, sizeof name - 1) == 0; };
        switch (cmd.size()) {
        case 1: return is("\\") ? ROW_END : OTHER;
        case 3: return is("end") ? END : is("def") ? DEFINES : OTHER;
        case 4: return is("item") ? ITEM : is("gdef") || is("edef") || is("xdef") ? DEFINES : OTHER;
        case 5:
            return is("begin") ? BEGIN : is("label") ? LABEL : is("notag") ? NOTAG : is("input") ? INPUT : OTHER;
        case 7:
            return is("section") ? SECTION
                   : is("caption") ? CAPTION
                   : is("chapter") ? CHAPTER
                   : is("bibitem") ? BIBITEM
                   : is("include") ? INCLUDE
                                   : OTHER;
        case 8: return is("appendix") ? APPENDIX : is("nonumber") ? NONUMBER : OTHER;
        case 10:
            return is("subsection") ? SUBSECTION
                   : is("newtheorem") ? NEWTHEOREM
                   : is("newcommand") ? DEFINES
                   : is("setcounter") ? SETCOUNTER
                   : is("newcounter") ? NEWCOUNTER
                                      : OTHER;
        case 11: return is("stepcounter") ? STEPCOUNTER : OTHER;
        case 12:
            return is("bibliography")   ? BIBLIOGRAPHY
                   : is("renewcommand") ? DEFINES
                   : is("addtocounter") ? ADDTOCOUNTER
                                        : OTHER;
        case 13: return is("subsubsection") ? SUBSUBSECTION : OTHER;
        case 14:
            return is("providecommand") || is("newenvironment") ? DEFINES
                   : is("refstepcounter")                      ? REFSTEPCOUNTER
                                                               : OTHER;
        case 16: return is("renewenvironment") ? DEFINES : OTHER;
        case 20: return is("DeclareRobustCommand") ? DEFINES : OTHER;
        default: return OTHER;
        }
    }

    void command(command_kind id)
    {
        switch (id) {
        case CHAPTER:
        case SECTION:
        case SUBSECTION:
        case SUBSUBSECTION: {
            if (c == '*')
                return;
            std::string skipped, title;
            group('[', ']', skipped);
            group('{', '}', title, LABELLED_TEXT_BOUND);
            heading(count, id - CHAPTER + 1, title.substr(0, TITLE_BOUND));
            note_labels_within(title);
            return;
        }
        case NEWTHEOREM: {
            // The conversion defines it too, where it meets it: the first wins.
            const bool starred = c == '*';
            if (starred)
                next();
            std::string name, shared, title, within;
            group('{', '}', name);
            group('[', ']', shared);
            group('{', '}', title);
            group('[', ']', within);
            if (!run.references.theorem_kinds.count(name))
                define_theorem(name, plain_text(title), starred ? "*" : shared, within);
            break;
        }
        case APPENDIX:
            appendix(count);
            break;
        case NEWCOUNTER: {
            std::string name, within;
            if (group('{', '}', name)) {
                group('[', ']', within);
                define_counter(name, within);
            }
            break;
        }
        case SETCOUNTER:
        case ADDTOCOUNTER: {
            std::string name, value;
            if (group('{', '}', name) && group('{', '}', value))
                set_counter(count, name, value, id == ADDTOCOUNTER);
            break;
        }
        case STEPCOUNTER:
        case REFSTEPCOUNTER: {
            std::string name;
            if (group('{', '}', name))
                step_counter(count, name, id == REFSTEPCOUNTER);
            break;
        }
        case BEGIN: {
            std::string env;
            if (!group('{', '}', env))
                return;
            if (copied_as_is(env)) {
                skip_to_end(env);
                return;
            }
            // Its name is compared as a view: the sizes first.
            const std::string_view name = env;
            if (name == "thebibliography")
                count.bibitem = 0;
            if (run.references.theorem_kinds.count(env)) {
                save(count);
                envs.push_back(env);
                theorem(count, env);
                return;
            }
            if (const macro_def *def = counted_environment(env)) {
                expand(*def);
                return;
            }
            const bool rows = numbered_rows(env.c_str()), once = numbered_once(env);
            if (rows || once || name == "figure" || name == "figure*" || name == "table" || name == "table*" ||
                name == "enumerate") {
                save(count);
                envs.push_back(env);
                if (rows || once)
                    equation(count);
                if (name == "enumerate")
                    ++count.enumerate_depth;
            }
            break;
        }
        case END: {
            std::string env;
            if (!group('{', '}', env))
                return;
            if (const macro_def *def = counted_environment(env)) {
                expand(*def, true);
                return;
            }
            if (envs.empty() || envs.back() != env)
                return;
            if (std::string_view(env) == "enumerate")
                --count.enumerate_depth;
            restore(count);
            envs.pop_back();
            break;
        }
        case ROW_END:
            // The next row is numbered when something other than the end follows.
            row_pending = !envs.empty() && numbered_rows(envs.back().c_str());
            break;
        case NONUMBER:
        case NOTAG:
            uncount(count);
            break;
        case ITEM:
            if (!envs.empty() && std::string_view(envs.back()) == "enumerate")
                item(count);
            break;
        case CAPTION: {
            for (auto e = envs.rbegin(); e != envs.rend(); ++e)
                if (e->compare(0, 6, "figure") == 0 || e->compare(0, 5, "table") == 0) {
                    std::string skipped, title;
                    group('[', ']', skipped);
                    group('{', '}', title, LABELLED_TEXT_BOUND);
                    caption(count, (*e)[0] == 'f', title.substr(0, TITLE_BOUND));
                    note_labels_within(title);
                    return;
                }
            break;
        }
        case LABEL: {
            std::string label;
            if (group('{', '}', label, 1024))
                note_label(label);
            break;
        }
        case BIBITEM: {
            std::string optional, key;
            group('[', ']', optional);
            if (group('{', '}', key, 1024)) {
                citation_record &value = citation_of(key);
                const std::string label = bibitem(count, optional);
                if (!value.label)
                    value.label = store_text(run.references.values, label);
                value.entry_ahead = true;
            }
            break;
        }
        case INPUT:
        case INCLUDE: {
            std::string file;
            if (group('{', '}', file, 1024))
                include(file);
            break;
        }
        case BIBLIOGRAPHY: {
            std::string skipped;
            group('{', '}', skipped);
            const std::string bbl = bibliography_file();
            if (FILE *bfp = bbl.empty() ? nullptr : fopen(bbl.c_str(), "r"))
                read(bfp);
            break;
        }
        default: break;
        }
    }

    void include(const std::string &file)
    {
        FILE *ifp = nullptr;
        if (!(file.size() > 4 && file.compare(file.size() - 4, 4, ".tex") == 0))
            ifp = locateTexFile((file + ".tex").c_str());
        if (!ifp)
            ifp = locateTexFile(file.c_str());
        if (ifp)
            read(ifp);
    }

    // Reads a file, which it closes; a file being read already, one nested
    // too deep and the bytes past the bound are passed over.
    void read(FILE *nfp)
    {
        struct stat st;
        const bool known = fstat(fileno(nfp), &st) == 0;
        const file_id id{known ? st.st_dev : 0, known ? st.st_ino : 0};
        if (!known || reading.size() >= AUX_DEPTH || std::find(reading.begin(), reading.end(), id) != reading.end()) {
            fclose(nfp);
            return;
        }
        reading.push_back(id);
        FILE *const outer = fp;
        const int outer_c = c;
        char *const outer_block = block;
        const size_t outer_len = block_len, outer_pos = pos;
        std::vector<char> own(BLOCK);
        std::vector<expansion> outer_expansions = std::move(expansions);
        expansions.clear();
        fp = nfp;
        block = own.data();
        block_len = pos = 0;
        next();
        while (c != EOF && bytes < READ_BOUND) {
            ++bytes;
            if (c == '%') {
                pass_comment();
                continue;
            }
            if (c != '\\') {
                if (row_pending && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                    row_pending = false;
                    equation(count);
                }
                // The text up to the next command or comment counts for nothing.
                if (row_pending)
                    next();
                else
                    pass_text();
                continue;
            }
            next();
            const std::string_view cmd = name();
            const command_kind kind = kind_of(cmd);
            const bool end = kind == END;
            if (row_pending) {
                row_pending = false;
                if (!end)
                    equation(count);
            }
            if (end && c == '{') {
                std::string env;
                // The document ends at its \end{document}.
                if (envs.empty()) {
                    group('{', '}', env);
                    if (env == "document")
                        break;
                    if (const macro_def *def = counted_environment(env))
                        expand(*def, true);
                    continue;
                }
            }
            // A command the look ahead does not act on may define a macro
            // or use one.
            if (kind == OTHER) {
                if (const macro_def *def = counted_definition(name_key))
                    expand(*def);
            } else if (kind == DEFINES) {
                pass_definition(cmd);
            } else {
                command(kind);
            }
        }
        fclose(fp);
        fp = outer;
        c = outer_c;
        expansions = std::move(outer_expansions);
        block = outer_block;
        block_len = outer_len;
        pos = outer_pos;
        percent_known = false;
        reading.pop_back();
    }
};

// The commands whose text in a definition, or in the source, may give a
// label or a bibliography entry.
constexpr std::string_view labelling_commands[] = {"label", "bibitem", "input", "include", "bibliography"};

// True when the uses of `def` read ahead may give a label or an entry the
// source's own text does not show: its text holds a command that does, or
// ends a piece in a name that the argument after it goes on.
bool may_label(const macro_def &def)
{
    if (!read_as_text(def))
        return false;
    for (const std::vector<body_piece> *text : {&def.body, &def.end_body})
        for (const body_piece &piece : *text) {
            const std::string &t = piece.text;
            for (std::string_view command : labelling_commands)
                for (size_t at = t.find(command); at != std::string::npos; at = t.find(command, at + 1))
                    if (at > 0 && t[at - 1] == '\\')
                        return true;
            if (piece.param && !t.empty() && letters[static_cast<unsigned char>(t.back())])
                for (size_t at = t.size() - 1; at > 0 && letters[static_cast<unsigned char>(t[at])]; --at)
                    if (t[at - 1] == '\\')
                        return true;
        }
    return false;
}

// The quick pass over the named source (see names_ahead and
// command_search.h), where no definition may label.
void scan_names_ahead()
{
    names_ahead &ahead = run.references.ahead;
    ahead.scanned = true;
    const int fd = any_definition(may_label) ? -1 : open(run.references.source.c_str(), O_RDONLY);
    if (fd < 0) {
        ahead.any_label = ahead.any_key = true;
        return;
    }
    names_found found = find_names_in_file(fd);
    close(fd);
    ahead.any_label = found.any_label;
    ahead.any_key = found.any_key || (found.bibliography && !bibliography_file().empty());
    ahead.labels = std::move(found.labels);
    ahead.keys = std::move(found.keys);
    for (std::vector<uint64_t> *hashes : {&ahead.labels, &ahead.keys}) {
        std::sort(hashes->begin(), hashes->end());
        hashes->erase(std::unique(hashes->begin(), hashes->end()), hashes->end());
    }
}

// True when the sources may label `name` (a bibliography key when `key`)
// where they have not been read yet.
bool may_come_ahead(std::string_view name, bool key)
{
    names_ahead &ahead = run.references.ahead;
    if (!ahead.scanned)
        scan_names_ahead();
    if (key ? ahead.any_key : ahead.any_label)
        return true;
    const std::vector<uint64_t> &hashes = key ? ahead.keys : ahead.labels;
    return std::binary_search(hashes.begin(), hashes.end(), std::hash<std::string_view>()(name));
}

}  // namespace

bool look_ahead(std::string_view name, bool key)
{
    auto &refs = run.references;
    if (refs.looked_ahead || refs.source.empty() || !may_come_ahead(name, key))
        return false;
    refs.looked_ahead = true;
    refs.ahead = {};
    look_ahead_reader reader;
    if (FILE *fp = fopen(refs.source.c_str(), "r"))
        reader.read(fp);
    return true;
}

std::string bibliography_file()
{
    const auto &refs = run.references;
    if (refs.source.empty())
        return {};
    const std::string bbl = setsuffix(refs.source, ".bbl");
    struct stat st;
    return stat(bbl.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? bbl : std::string();
}

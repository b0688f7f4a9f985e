// The meanings the document gives names, and the groups that end local
// ones.
#include "macro_scopes.h"

#include <utility>

#include "textrun.h"

meaning *find_meaning(std::string_view name)
{
    macro_state &macros = run.macros;
    // The mark is tested first, so most names cost no map lookup; define() marks each name it
    // enters.
    if (!name_marked(name))
        return nullptr;
    auto it = macros.meanings.find(name);
    return it == macros.meanings.end() ? nullptr : &it->second;
}

bool any_definition(bool (*test)(const macro_def &))
{
    for (const auto &[name, m] : run.macros.meanings)
        if ((m.kind == meaning::MACRO || m.kind == meaning::ENVIRONMENT) && m.def && test(*m.def))
            return true;
    return false;
}

void define(std::string_view name, meaning m, bool global)
{
    macro_state &macros = run.macros;
    auto it = macros.meanings.find(name);
    if (it == macros.meanings.end()) {
        // The key is made from this kept copy, as the caller's `name` may lie in the token buffer.
        macros.names.emplace_back(name);
        it = macros.meanings.emplace(macros.names.back(), meaning()).first;
        mark_name(name);
    }
    meaning &now = it->second;
    if (global || macros.level == 0) {
        // Level 0 tells end_groups_to that the meaning outlives the open groups.
        m.level = 0;
    } else {
        // Only the first local definition in a group saves the old meaning: with \def\a twice at
        // level 2, the second finds level 2 and saves nothing.
        if (now.level != macros.level)
            macros.saved.push_back({macros.level, it->first, now});
        m.level = macros.level;
    }
    now = std::move(m);
}

void end_groups_to(int level)
{
    macro_state &macros = run.macros;
    while (!macros.saved.empty() && macros.saved.back().level > level) {
        saved_meaning &s = macros.saved.back();
        meaning &now = *find_meaning(s.name);
        // A global definition made within the group has set level 0, so the older saved meaning is
        // discarded instead of restored.
        if (now.level != 0)
            now = std::move(s.old);
        macros.saved.pop_back();
    }
    while (!macros.environments.empty() && macros.environments.back().level > level)
        macros.environments.pop_back();
    while (!macros.begingroups.empty() && macros.begingroups.back() > level)
        macros.begingroups.pop_back();
    while (!macros.ordinary_verbs.empty() && macros.ordinary_verbs.back().first > level) {
        make_short_verb(macros.ordinary_verbs.back().second, true);
        macros.ordinary_verbs.pop_back();
    }
    // Ending a group that is already gone must not raise the level again.
    if (level < macros.level)
        macros.level = level;
}

void end_environment_group(int level)
{
    // The group at `level` ends too: 3 keeps the groups up to 2.
    end_groups_to(level - 1);
}

void begin_group_command()
{
    macro_state &macros = run.macros;
    macros.begingroups.push_back(++macros.level);
}

void end_group_command()
{
    const macro_state &macros = run.macros;
    if (!macros.begingroups.empty()) {
        // Groups still open inside this \begingroup end with it; an \endgroup without one does
        // nothing.
        const int level = macros.begingroups.back();
        end_groups_to(level - 1);
    }
}

void suspend_short_verb(unsigned char c)
{
    macro_state &macros = run.macros;
    make_short_verb(c, false);
    // At level 0 no group end would bring the character back, so nothing is recorded.
    if (macros.level > 0)
        macros.ordinary_verbs.emplace_back(macros.level, c);
}

int open_macro_group()
{
    return ++run.macros.level;
}

void close_macro_group(int level)
{
    end_groups_to(level - 1);
}

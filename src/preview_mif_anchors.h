// The MIF reader's anchors: the tables, notes and frames gathered in
// memory, placed where their anchors are, each once.
#ifndef PAXDOC_PREVIEW_MIF_ANCHORS_H
#define PAXDOC_PREVIEW_MIF_ANCHORS_H

#include <string>

#include "preview_problems.h"
#include "preview_state.h"

// Whether `id` can name a new table, frame or note: one without an ID
// cannot be anchored, and an ID names one.
template <class M>
bool new_id(preview_run &r, long line, long id, const M &known, const char *what, const char *id_name)
{
    if (id < 0) {
        report(r, line, std::string("<") + what + "> without an <" + id_name + ">: it cannot be anchored");
        return false;
    }
    if (known.count(id)) {
        report(r, line, std::string("a second <") + what + "> with <" + id_name + " " + std::to_string(id) + ">");
        return false;
    }
    return true;
}

// `html` with the anchors it holds placed.
std::string placed(preview_run &r, const std::string &html, int depth);
// An anchor read in text: placed now in the flow, or held in what is
// being gathered until that is placed.
std::string anchor(preview_run &r, char kind, long id, long line);

#endif

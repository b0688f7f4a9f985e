// -x: the labels and bibliography keys a run knows, a small record each
// in the references' name tables, their text stored once: what the .aux
// gives, what the read ahead finds and what the conversion meets.
#ifndef PAXDOC_REFERENCE_STORE_H
#define PAXDOC_REFERENCE_STORE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run_state.h"

// A title kept for \nameref is at most this long.
constexpr size_t TITLE_BOUND = 256;

// The text stored at `place` (0: none).
std::string_view stored(uint32_t place);

// What a label names, as its record holds it (see label_record); the text
// stays where it is for the run.
struct label_value {
    std::string_view number;
    std::string_view page;
    std::string_view title;
    unsigned char kind = 0;
    std::string_view name;
    bool met = false;
};

// The record of label `name`; null if there is none, unless `make`, which
// makes an empty one.
label_record *label_record_of(std::string_view name, bool make);
// The value of a record's fields from `value`.
void set_label(label_record &record, const label_value &value);
label_value value_of(const label_record &record);

// A key's label, as its record holds it (see citation_record).
struct citation_value {
    std::string_view label;
    std::string_view author;
    std::string_view year;
    bool entry_met = false;
    bool entry_ahead = false;
};

// The record of bibliography key `key`, made empty where there is none.
citation_record &citation_of(std::string_view key);

#endif

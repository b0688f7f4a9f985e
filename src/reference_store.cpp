// -x: the labels and bibliography keys a run knows (see reference_store.h).
#include "reference_store.h"

#include <string_view>

#include "name_table.h"

std::string_view stored(uint32_t place)
{
    return stored_text(run.references.values, place);
}

namespace {

// Gives a label's field `text`, storing it only if neither the field nor
// the same field stored last already holds it.
void set_field(uint32_t &field, std::string_view text, uint32_t &last)
{
    // Comparing by content lets a label be set again from what value_of returned, as record_label
    // does, without storing its texts twice.
    if (stored(field) == text)
        return;
    // Place 0 is the empty text. The `last` place is left alone, so the next label with a text can
    // still share the one stored before.
    if (text.empty()) {
        field = 0;
        return;
    }
    if (stored(last) != text)
        last = store_text(run.references.values, text);
    field = last;
}

}  // namespace

label_record *label_record_of(std::string_view name, bool make)
{
    auto &store = run.references.labels;
    if (!make) {
        const uint32_t number = find_name(store.names, name);
        // A plain lookup leaves the table as it was, so asking for an unknown label makes no
        // record for it.
        return number == NO_NAME ? nullptr : &store.records[number];
    }
    return &store.records[add_name(store.names, store.records, name)];
}

void set_label(label_record &record, const label_value &value)
{
    auto &store = run.references.labels;
    set_field(record.number, value.number, store.last_number);
    set_field(record.title, value.title, store.last_title);
    // Page and kind name are kept apart, and a label with neither takes no extra. The field holds
    // the index plus one, so 0 means none: the first extra is number 1 at extras[0].
    if (!record.extra && (!value.page.empty() || !value.name.empty())) {
        store.extras.emplace_back();
        record.extra = static_cast<uint32_t>(store.extras.size());
    }
    // An extra made earlier is written even when both texts are now empty, which clears the old
    // ones.
    if (record.extra) {
        label_extra &extra = store.extras[record.extra - 1];
        set_field(extra.page, value.page, store.last_page);
        set_field(extra.kind_name, value.name, store.last_kind_name);
    }
    record.kind = value.kind;
    record.met = value.met;
}

label_value value_of(const label_record &record)
{
    label_value value = {stored(record.number), {}, stored(record.title), record.kind, {}, record.met};
    if (record.extra) {
        const label_extra &extra = run.references.labels.extras[record.extra - 1];
        value.page = stored(extra.page);
        value.name = stored(extra.kind_name);
    }
    return value;
}

citation_record &citation_of(std::string_view key)
{
    auto &refs = run.references;
    return refs.citations[add_name(refs.citation_keys, refs.citations, key)];
}

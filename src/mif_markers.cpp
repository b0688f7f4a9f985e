// The MIF writer's markers: index entries, the Cross-Ref markers of
// labels, each once, and the XRefs to them; the markers of targets
// referred to ahead that never came out, at the end of the flow.
#include <algorithm>
#include "mif_output.h"

namespace mif {

namespace {

// What the MIF has for a label: its Cross-Ref marker, or a promise of one
// at the end of the flow, where an XRef went ahead of it.
enum : unsigned char { LABEL_MARKED = 1, LABEL_PROMISED = 2 };

}  // namespace

void mif_output::index_begin(int mtype, int emphasis)
{
    if (output_suppressed()) {
        mml_writer().index_begin(mtype, emphasis);
        return;
    }
    if (entries_open++ > 0)
        return;
    begin_content();
    flush_text();
    marker_type = mtype;
    marker.clear();
    if (emphasis == 'b')
        marker.put("<Bold\\>");
    else if (emphasis == 'i')
        marker.put("<Italic\\>");
}

void mif_output::marker_text_begin()
{
    enter_marker_text();
    ++marker_parts;
}

void mif_output::marker_text_end()
{
    leave_marker_text();
    --marker_parts;
}

void mif_output::index_link(int kind)
{
    if (output_suppressed()) {
        mml_writer().index_link(kind);
        return;
    }
    if (entries_open > 1)
        return;
    switch (kind) {
    case 'a': marker.put("<Italic\\>see also<Default Para Font\\> "); break;
    case 'n': marker.put("<Italic\\> ("); break;
    case 's': marker.put(", <Italic\\>see <Default Para Font\\> "); break;
    default: break;
    }
}

void mif_output::index_end(int kind)
{
    if (output_suppressed()) {
        mml_writer().index_end(kind);
        return;
    }
    if (entries_open == 0 || --entries_open > 0)
        return;
    if (kind == 'n')
        marker.put_char(')');
    // The marker goes in whole once its text is known: text of the
    // flow that came between its parts, a paragraph's end among it,
    // stays before it.
    if (!in_para || string_start) {
        begin_content();
        flush_text();
    }
    line.put("  <Marker <MType ");
    line.put_number(marker_type);
    line.put("> <MTypeName `Index'> <MText `");
    line.put(marker.data(), marker.size);
    line.put("'>>\n");
    marker.clear();
}

// References, citations and graphics as the MML has them, as text.
void mif_output::reference_begin(reference_kind kind)
{
    if (output_suppressed())
        mml_writer().reference_begin(kind);
    else
        add_text(kind == REF_PAGE ? "[Pageref: " : "[Ref: ", kind == REF_PAGE ? 10 : 6);
}

// A label: a Cross-Ref marker in the paragraph it stands in, for a
// reference to find.
void mif_output::label(const char *name, size_t n)
{
    if (output_suppressed() || in_marker_text() || n == 0)
        return;
    // A marker's text names one place: a label met again marks nothing.
    const std::string_view target(name, n);
    unsigned char &marks = label_marks[label_number(target)];
    if (marks & LABEL_MARKED)
        return;
    marks = LABEL_MARKED;
    place_label();
    write_marker(target);
    if (in_cell())
        table.row.back().labels.emplace_back(target);
}

// The labels of table rows dropped (a heading that another one makes
// superfluous) are marked again at the end of the flow.
void mif_output::forget_labels(std::vector<std::string> &labels)
{
    for (const std::string &label : labels) {
        const uint32_t number = label_number(label);
        label_marks[number] &= ~LABEL_MARKED;
        promise_label(number);
    }
    labels.clear();
}

bool mif_output::label_marked(std::string_view label) const
{
    const uint32_t number = find_name(label_names, label);
    return number != NO_NAME && label_marks[number] & LABEL_MARKED;
}

void mif_output::promise_label(uint32_t number)
{
    if (label_marks[number] & LABEL_PROMISED)
        return;
    label_marks[number] |= LABEL_PROMISED;
    promised.push_back(number);
}

void mif_output::forget_rows(std::deque<std::vector<table_cell>> &rows)
{
    for (auto &row : rows)
        for (table_cell &cell : row)
            forget_labels(cell.labels);
    rows.clear();
}

void mif_output::write_marker(std::string_view target)
{
    flush_text();
    line.put("  <Marker <MType 9> <MTypeName `Cross-Ref'> <MText `");
    line.put_escaped(target.data(), target.size());
    line.put("'>>\n");
}

// A label goes in the Para it stands in, or, where it comes after a
// Para that steps a counter (a heading, a caption) and before the text
// of one that steps none, in the numbered one, which it labels.  It is
// no content of the line: a line of a label alone stays empty.
void mif_output::place_label()
{
    if (in_para && !in_note && (pending_tag() || new_para_due) && opening_of(tag).numbered &&
        !opening_of(next_tag()).numbered)
        return;
    const bool had_content = line_content;
    begin_content();
    line_content = had_content;
}

// A reference: an XRef to its label's marker, written or to come, with
// the text it shows now; one to no marker is its text.
void mif_output::cross_reference(xref_format format, const std::string &target, bool ahead,
                                 const std::string &shown)
{
    if (output_suppressed()) {
        mml_writer().cross_reference(format, target, ahead, shown);
        return;
    }
    const bool linked = !target.empty() && !in_marker_text() && (ahead || label_marked(target));
    if (!linked) {
        add_text(shown.data(), shown.size());
        return;
    }
    static const char *const names[] = {"Number", "Page", "Equation", "Title", "Citation"};
    begin_content();
    flush_text();
    line.put("  <XRef <XRefName `");
    line.put(names[format], strlen(names[format]));
    line.put("'> <XRefSrcText `");
    line.put_escaped(target.data(), target.size());
    line.put("'> <XRefSrcFile `'>>\n");
    add_text(shown.data(), shown.size());
    flush_text();
    line.put("  <XRefEnd>\n");
    xrefs_written = true;
    const uint32_t number = label_number(target);
    if (!(label_marks[number] & LABEL_MARKED))
        promise_label(number);
}

// Targets referred to ahead whose label never came out (a label in
// text left unconverted, say) get their markers at the end of the
// flow, so that every XRef finds one.
void mif_output::mark_promised_targets()
{
    if (promised.empty() || in_note)
        return;
    // Those promised still, each once, in the order of their names.
    size_t kept = 0;
    for (uint32_t number : promised)
        if (label_marks[number] & LABEL_PROMISED) {
            label_marks[number] &= ~LABEL_PROMISED;
            promised[kept++] = number;
        }
    promised.resize(kept);
    std::sort(promised.begin(), promised.end(), [this](uint32_t a, uint32_t b) {
        return name_at(label_names, a) < name_at(label_names, b);
    });
    if (!promised.empty())
        begin_content();
    for (uint32_t number : promised)
        write_marker(name_at(label_names, number));
    promised.clear();
}

}  // namespace mif

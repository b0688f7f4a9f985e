// The MIF writer's notes: footnotes as FNotes anchored where they stand
// or where their mark waits, their text gathered in a file of its own; as
// text where they cannot be anchored, as a Para where their text comes
// alone.
#include <algorithm>
#include "mif_output.h"

namespace mif {

namespace {

// Footnotes' IDs, past the page's.
constexpr int NOTE_IDS = 1000;

}  // namespace

// A footnote: its anchor where it stands, its text in a Para of its own
// in the notes' file.
void mif_output::footnote_begin()
{
    if (output_suppressed()) {
        mml_writer().footnote_begin();
        return;
    }
    if (note_depth++ > 0 || in_marker_text())
        return;
    // A diversion may be inserted more than once, or never, and a note
    // has one anchor: in one, the note stays text, as in MML.
    if (output_diverted() && !in_cell()) {
        add_text("[Footnote: ", 11);
        diverted_note = true;
        return;
    }
    open_notes_file();
    begin_content();
    flush_text();
    const int id = NOTE_IDS + ++note_count;
    line.put("  <FNote ");
    line.put_number(id);
    line.put(">\n");
    begin_note_text(id);
}

// The notes' file, with its buffer, at the first note outside a cell
// (a cell's notes go with its row).
void mif_output::open_notes_file()
{
    if (!in_cell() && !notes && !(notes = open_gathering_file(notes_buffer)))
        OOPS<MSG_TEMP_NOT_CREATED>();
}

// The note's text goes to its FNote while the flow's Para waits.
void mif_output::begin_note_text(int id)
{
    flow = std::move(static_cast<para_state &>(*this));  // the line moves, not copied
    static_cast<para_state &>(*this) = para_state();
    in_note = true;
    mif_buffer opening;
    opening.put("<FNote <ID ");
    opening.put_number(id);
    opening.put(">\n");
    put(opening.data(), opening.size);
}

void mif_output::footnote_end()
{
    if (output_suppressed()) {
        mml_writer().footnote_end();
        return;
    }
    if (note_depth == 0)
        return;
    if (--note_depth > 0)
        return;
    if (diverted_note) {
        diverted_note = false;
        add_text("]", 1);
        return;
    }
    if (!in_note)
        return;
    if (!in_para)
        begin_content();  // a note holds at least a paragraph
    close_para();
    put(">\n", 2);
    in_note = false;
    static_cast<para_state &>(*this) = std::move(flow);
}

// A note as an FNote, which FrameMaker numbers itself; one that cannot
// be (within a note or a marker's text, or in a diversion, which may be
// inserted more than once or never) is its mark and its text in
// parentheses.  A note's text that comes alone is anchored where its
// mark waits in the open Para, and is else a Para of its own.
void mif_output::note_begin(int number, bool marked)
{
    if (output_suppressed()) {
        mml_writer().note_begin(number, marked);
        return;
    }
    const bool nested = note_depth > 0 || in_marker_text() || in_note_para;
    const bool diverted = output_diverted() && !in_cell();
    if (!marked && !nested) {
        note_forms.push_back(diverted || !anchor_at_mark(number) ? NOTE_AS_PARA : NOTE_ANCHORED);
        if (note_forms.back() == NOTE_AS_PARA)
            begin_note_para(number);
        return;
    }
    const bool as_text = nested || diverted;
    note_forms.push_back(as_text ? NOTE_AS_TEXT : NOTE_ANCHORED);
    if (!as_text) {
        hold_formats(flow_formats);
        footnote_begin();
        return;
    }
    if (marked)
        write_note_mark(*this, number);
    add_text(" (", 2);
    ++note_depth;
}

void mif_output::note_end()
{
    if (output_suppressed()) {
        mml_writer().note_end();
        return;
    }
    if (note_forms.empty())
        return;
    const note_form form = note_forms.back();
    note_forms.pop_back();
    if (form == NOTE_ANCHORED) {
        footnote_end();
        resume_formats(flow_formats);
        return;
    }
    if (form == NOTE_AS_PARA) {
        // What follows begins a Para, as after a table.
        close_para();
        line_content = false;
        in_note_para = false;
        resume_formats(before_note_para);
        return;
    }
    add_text(")", 1);
    --note_depth;
}

// A mark whose text may come later: in the font around, raised, by
// statements that leave that font as they found it, so that an FNote
// can take their place.  Where no note could be anchored, as the text
// of the mark.
void mif_output::note_mark(int number)
{
    if (output_suppressed()) {
        mml_writer().note_mark(number);
        return;
    }
    if (note_depth > 0 || in_marker_text() || in_graphic || in_note_para || (output_diverted() && !in_cell())) {
        write_note_mark(*this, number);
        return;
    }
    begin_content();
    flush_text();
    const size_t start = marked_lines.size() + line.size;
    const text_font around = {family, font, size};
    const text_font raised = {family, static_cast<int16_t>((font & ~0x03) + 0x01), size};
    put_font_statement(raised, family_known ? &around : nullptr, nullptr);
    open_string();
    line.put_number(number);
    flush_text();
    put_font_statement(around, &raised, nullptr);
    family_known = true;
    marks.push_back({number, start, marked_lines.size() + line.size});
}

// The FNote of the note numbered `number` in the place of its mark, if
// the open Para holds it; its text follows.
bool mif_output::anchor_at_mark(int number)
{
    auto mark = std::find_if(marks.rbegin(), marks.rend(), [number](const waiting_mark &m) { return m.number == number; });
    if (mark == marks.rend())
        return false;
    open_notes_file();
    hold_formats(flow_formats);
    ++note_depth;
    emit_line();
    const int id = NOTE_IDS + ++note_count;
    const std::string anchor = "  <FNote " + std::to_string(id) + ">\n";
    const size_t start = mark->start, length = mark->end - mark->start;
    marked_lines.replace(start, length, anchor);
    marks.erase(std::next(mark).base());
    for (waiting_mark &later : marks)
        if (later.start > start) {
            later.start = later.start - length + anchor.size();
            later.end = later.end - length + anchor.size();
        }
    if (marks.empty())
        release_marks();
    begin_note_text(id);
    return true;
}

// The lines held for marks go out, the marks as they stand.
void mif_output::release_marks()
{
    put(marked_lines.data(), marked_lines.size());
    marked_lines.clear();
    marks.clear();
}

// It begins with the note's number, raised, as the note at the foot of
// LaTeX's page does.
void mif_output::begin_note_para(int number)
{
    hold_formats(before_note_para);
    close_para();
    in_note_para = true;
    note_paras_written = true;
    paragraph(get_para_format("<Footnote>"));
    write_note_mark(*this, number);
}

}  // namespace mif

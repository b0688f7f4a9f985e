// The recording writer: each call as one line of text in brackets, so a
// test can show what the conversion says the document holds without the
// bytes of any format.  "[para <B1Text>]", "[text Hello]", "[font Times
// italic 12pt]" (before text in a font other than the last one shown),
// "[footnote-begin]".  It writes through the body sink, as the MML does.
#include <cstdio>
#include <cstring>
#include <string>

#include "body_sink.h"
#include "formats.h"
#include "linebuf.h"
#include "writer.h"

namespace {

// The family's name, from its statement ("<Family Times>").
std::string family_name(const char *family)
{
    if (!family)
        return "none";
    std::string name = family;
    const size_t blank = name.find(' ');
    if (blank != std::string::npos && name.size() > blank + 2)
        return name.substr(blank + 1, name.size() - blank - 2);
    return name;
}

struct record_output final : writer {
    // The font of the text shown last; none at first.
    const char *family = nullptr;
    int font = -1;
    int size = -1;
    text_font next = {nullptr, 0, 0};  // the next font, as taken last
    const para_format *pending = nullptr;  // the paragraph that the next text begins
    bool line_has_calls = false;           // since the last line end shown
    // Text of calls in a row, shown as one: how text is cut into calls
    // is no part of the document.
    std::string text_run;

    void show(const std::string &call)
    {
        const std::string shown = "[" + call + "]\n";
        emit(shown.data(), shown.size());
        line_has_calls = true;
    }

    void line(const std::string &call)
    {
        if (!text_run.empty()) {
            show("text " + text_run);
            text_run.clear();
        }
        show(call);
    }

    // A call that puts something into the paragraph: the paragraph and the
    // font come first where they changed.
    void content(const std::string &call, bool is_text = false)
    {
        if (output_suppressed())
            return;
        if (pending) {
            line(std::string("para ") + pending->tag);
            pending = nullptr;
            pending_tag_written();
        }
        if (next_font_set())
            next = take_next_font();
        if (next.family != family || next.style != font || next.size != size) {
            family = next.family;
            font = next.style;
            size = next.size;
            std::string shown = "font " + family_name(family);
            static const struct {
                int bit;
                const char *name;
            } styles[] = {{0x40, "italic"}, {0x20, "bold"},        {0x10, "underline"}, {0x08, "strike"},
                          {0x04, "oblique"}, {0x02, "subscript"}, {0x01, "superscript"}};
            for (const auto &style : styles)
                if (font & style.bit)
                    shown += std::string(" ") + style.name;
            shown += " " + std::to_string(size) + "pt";
            line(shown);
        }
        if (is_text)
            text_run += call;
        else
            line(call);
    }

    void paragraph(const para_format *para) override
    {
        register_para(para);
        if (!output_suppressed() && !in_marker_text())
            pending = para;
    }
    // An empty line shows, as it may end a paragraph.
    line_kind line_end() override
    {
        if (output_suppressed() || in_marker_text())
            return LINE_APART;
        if (!text_run.empty())
            line_has_calls = true;
        const bool held = line_has_calls;
        if (held)
            line("line-end");
        else
            show("empty-line");
        line_has_calls = false;
        return held ? LINE_TEXT : LINE_EMPTY;
    }
    // Shown after the line end that makes it, which it leaves as it was.
    void paragraph_end() override { apart("para-end"); }
    bool line_open() const override { return false; }
    void trim_white_space() override
    {
        if (!output_suppressed())
            line("trim");
    }
    void drop_line() override
    {
        if (!output_suppressed())
            line("drop-line");
    }
    void finish() override
    {
        if (!text_run.empty())
            show("text " + text_run);
        text_run.clear();
    }
    void output_moves() override {}
    void write_preamble(FILE *, unsigned char) override {}
    long preamble_length(unsigned char) override { return 0; }
    long preamble_room(unsigned char, double) override { return 0; }
    bool pad_preamble(long) override { return false; }
    const char *suffix() const override { return ".mml"; }
    void caption(bool figure, bool appendix) override
    {
        const char *tag = figure ? (appendix ? "<CAFigure>" : "<CMFigure>") : (appendix ? "<CATable>" : "<CMTable>");
        if (const para_format *para = get_para_format(tag))
            register_para(para);
        if (!output_suppressed())
            line(figure ? "caption figure" : "caption table");
    }

    void text(const char *s, size_t n) override { content(std::string(s, n), true); }
    size_t source_text(int first, const unsigned char *in, const unsigned char *limit,
                       const bool *text_bytes) override
    {
        const unsigned char *p = in;
        while (p != limit && text_bytes[*p])
            ++p;
        const size_t n = static_cast<size_t>(p - in);
        text((std::string(1, static_cast<char>(first)) + std::string(reinterpret_cast<const char *>(in), n)).c_str(), n + 1);
        return n;
    }
    void source_char(int c) override { content("char " + std::string(1, static_cast<char>(c))); }
    void literal_text(const char *s) override { content(std::string("literal ") + s); }
    void statement(const char *s, size_t n) override { content("mml " + std::string(s, n)); }
    void special(int code) override
    {
        char shown[16];
        snprintf(shown, sizeof shown, "special 0x%02x", code);
        content(shown);
    }
    void tab() override { content("tab"); }
    void hard_space() override { content("hard-space"); }
    void line_break() override { content("line-break"); }

    void index_begin(int mtype, int emphasis) override
    {
        std::string shown = "index-begin type " + std::to_string(mtype);
        if (emphasis)
            shown += emphasis == 'b' ? " bold" : " italic";
        content(shown);
    }
    void marker_text_begin() override
    {
        content("marker-text-begin");
        enter_marker_text();
    }
    void marker_text_end() override
    {
        leave_marker_text();
        content("marker-text-end");
    }
    void index_link(int kind) override
    {
        content(kind == 'a' ? "index-see-also" : kind == 'n' ? "index-note" : "index-see");
    }
    void index_end(int) override { content("index-end"); }

    void footnote_begin() override { content("footnote-begin"); }
    void footnote_end() override { content("footnote-end"); }
    void reference_begin(reference_kind kind) override
    {
        content(kind == REF_PAGE ? "ref-begin page" : kind == REF_EQUATION ? "ref-begin equation" : "ref-begin number");
    }
    void reference_end() override { content("ref-end"); }
    void label(const char *name, size_t n) override { content("label " + std::string(name, n)); }
    void citation_begin() override { content("cite-begin"); }
    void citation_end() override { content("cite-end"); }
    void graphic_begin(const imported_graphic &graphic) override
    {
        std::string shown = "graphic-begin " + std::string(graphic.name);
        add_length(shown, " width ", graphic.width);
        add_length(shown, " height ", graphic.height);
        if (graphic.scale != 1)
            shown += " scale " + number(graphic.scale);
        if (graphic.keep_aspect)
            shown += " keepaspectratio";
        if (graphic.size_alone)
            shown += " size-alone";
        else if (graphic.argument_shown)
            shown += " argument-shown";
        content(shown);
    }
    static std::string number(double value)
    {
        char shown[32];
        snprintf(shown, sizeof shown, "%g", value);
        return shown;
    }
    static void add_length(std::string &shown, const char *what, const graphic_length &length)
    {
        if (!length.given)
            return;
        shown += what + number(length.points) + "pt";
        if (length.text_widths != 0)
            shown += "+" + number(length.text_widths) + "textwidth";
        if (length.text_heights != 0)
            shown += "+" + number(length.text_heights) + "textheight";
    }
    void graphic_end() override { content("graphic-end"); }
    // A float's or a picture's frame holds its place in the paragraph it
    // stands in; a margin note's paragraphs stand in the text as they are,
    // and a frame's end is no content of its own.
    void frame_begin(frame_kind kind) override
    {
        if (kind != FRAME_MARGIN_NOTE)
            content("frame-begin " + frame_name(kind));
        else
            apart("frame-begin " + frame_name(kind));
    }
    void frame_end(frame_kind kind) override { apart("frame-end " + frame_name(kind)); }
    static std::string frame_name(frame_kind kind)
    {
        static const char *const names[] = {"figure", "table", "margin-note", "picture"};
        return names[kind];
    }
    // Shown where it stands, as no content of the line it is on.
    void apart(const std::string &call)
    {
        if (output_suppressed())
            return;
        const bool had_calls = line_has_calls || !text_run.empty();
        line(call);
        line_has_calls = had_calls;
    }

    // "[table-begin l p(85pt) X total 0.8line]": each column's kind, the
    // given widths in points and shares of the line.
    void table_begin(const table_format &format) override
    {
        std::string shown = "table-begin";
        for (const table_column &column : format.columns) {
            shown += ' ';
            shown += column.kind;
            if (column.width.given())
                shown += "(" + length(column.width) + ")";
        }
        if (format.tab_stops)
            shown += " tab-stops";
        else if (format.columns.empty())
            shown += " unknown";
        if (format.total.given())
            shown += " total " + length(format.total);
        content(shown);
    }
    static std::string length(const table_length &l)
    {
        char shown[64];
        if (l.line_widths != 0 && l.points != 0)
            snprintf(shown, sizeof shown, "%gpt+%gline", l.points, l.line_widths);
        else if (l.line_widths != 0)
            snprintf(shown, sizeof shown, "%gline", l.line_widths);
        else
            snprintf(shown, sizeof shown, "%.4gpt", l.points);
        return shown;
    }
    void table_end() override { content("table-end"); }
    void row_begin() override { content("row-begin"); }
    void row_end() override { content("row-end"); }
    void cell_begin(int column) override { content("cell-begin " + std::to_string(column)); }
    void cell_end() override { content("cell-end"); }
    void cell_columns(int n) override { content("cell-columns " + std::to_string(n)); }
    void cell_rows(int n) override { content("cell-rows " + std::to_string(n)); }
    void heading_end(bool first) override { content(first ? "heading-end first" : "heading-end"); }
    void footing_end(bool last) override { content(last ? "footing-end last" : "footing-end"); }

    void cross_reference(xref_format format, const std::string &target, bool ahead, const std::string &shown) override
    {
        static const char *const names[] = {"number", "page", "equation", "title", "citation"};
        content(std::string("xref ") + names[format] + " [" + target + "]" + (ahead ? " ahead" : "") + " " + shown);
    }
    void note_begin(int number, bool marked) override
    {
        content("note-begin " + std::to_string(number) + (marked ? "" : " unmarked"));
    }
    void note_end() override { content("note-end"); }
    void note_mark(int number) override { content("note-mark " + std::to_string(number)); }
};

record_output the_record_writer;

}  // namespace

writer &record_writer()
{
    the_record_writer = record_output();
    return the_record_writer;
}

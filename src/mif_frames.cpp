// The MIF writer's frames: imported graphics as anchored frames, gathered
// in a file of their own; floats' places.
#include "paths.h"
#include "mif_output.h"

namespace mif {

namespace {

// Frames' IDs, past the page's.
constexpr int FRAME_IDS = 100;

// A graphic's size where its file's own is unknown: 3in by 2in.
constexpr double GRAPHIC_WIDTH = 216;
constexpr double GRAPHIC_HEIGHT = 144;
constexpr double GRAPHIC_LIMIT = 216 * 72;

double points_of(const graphic_length &length)
{
    return length.points + length.text_widths * TEXT_WIDTH + length.text_heights * TEXT_HEIGHT;
}

// The size of a graphic's frame: the default size, or what the width and
// height ask for (one of them alone keeps the default's proportions, both
// with keepaspectratio fit it within them), times the scale.
void graphic_size(const imported_graphic &graphic, double &width, double &height)
{
    const double asked_width = graphic.width.given ? points_of(graphic.width) : 0;
    const double asked_height = graphic.height.given ? points_of(graphic.height) : 0;
    double factor = 1;
    width = GRAPHIC_WIDTH;
    height = GRAPHIC_HEIGHT;
    if (asked_width > 0 && asked_height > 0 && !graphic.keep_aspect) {
        width = asked_width;
        height = asked_height;
    } else if (asked_width > 0 && asked_height > 0) {
        factor = std::min(asked_width / GRAPHIC_WIDTH, asked_height / GRAPHIC_HEIGHT);
    } else if (asked_width > 0) {
        factor = asked_width / GRAPHIC_WIDTH;
    } else if (asked_height > 0) {
        factor = asked_height / GRAPHIC_HEIGHT;
    }
    // Within what a page of FrameMaker's holds: 216 inches.
    width = std::clamp(width * factor * graphic.scale, 1.0, GRAPHIC_LIMIT);
    height = std::clamp(height * factor * graphic.scale, 1.0, GRAPHIC_LIMIT);
}

// A path as MIF names it, device-independent: "<c\>figs<c\>plot.png",
// "<u\>" a folder up, "<r\>" the root first; without the string's escapes.
std::string device_independent(const std::string &path)
{
    std::string named = path[0] == '/' ? "<r>" : "";
    for (size_t start = 0; start < path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..")
            named += "<u>";
        else if (!part.empty() && part != ".")
            named += "<c>" + part;
        start = slash + 1;
    }
    return named;
}

}  // namespace

// An imported graphic: an anchored frame below the line it stands in,
// importing its file by reference.  A frame has one anchor: where the
// text that holds it may be inserted more than once, in a diversion
// within a diversion (a float within a float), the graphic is text, as
// it is in a marker's text.  Graphics are rare: their calls are built
// as such (cold), so as not to crowd out the inlining of the text's.
__attribute__((cold)) void mif_output::graphic_begin(const imported_graphic &asked)
{
    if (output_suppressed()) {
        mml_writer().graphic_begin(asked);
    } else if (in_marker_text() || output_buffer() < 0) {
        graphic.argument_shown = asked.argument_shown;
        if (!asked.argument_shown)
            add_text("[Graphics: ", 11);
        graphic_as_text = true;
    } else {
        graphic = asked;
        graphic_name.assign(asked.name);
        graphic.name = {};
        graphic_text.clear();
        in_graphic = true;
    }
}

__attribute__((cold)) void mif_output::graphic_end()
{
    if (output_suppressed()) {
        mml_writer().graphic_end();
    } else if (graphic_as_text) {
        if (!graphic.argument_shown)
            add_text("]", 1);
        graphic_as_text = false;
    } else if (in_graphic && graphic.argument_shown) {
        // The command's argument: a graphic it names is imported, else
        // it is the text it was.
        in_graphic = false;
        if (graphic.size_alone)
            return;
        if (!graphic_name.empty())
            add_frame();
        else
            add_text(graphic_text.data(), graphic_text.size());
    } else if (in_graphic) {
        // The name as the source has it, or else as it came; without
        // one, the graphic is text as in the MML.
        if (graphic_name.empty())
            graphic_name = graphic_text;
        in_graphic = false;
        if (graphic_name.empty())
            add_text("[Graphics: ]", 12);
        else
            add_frame();
    }
}

void mif_output::add_frame()
{
    std::string path = find_graphic(graphic_name);
    if (path.empty()) {
        if (add_new_name(missing_graphics, graphic_name))
            report<MSG_GRAPHIC_NOT_FOUND>(graphic_name.c_str());
        path = graphic_name;
    } else {
        path = path_from_output(path);
    }
    if (!frames && !(frames = open_gathering_file(frames_buffer)))
        OOPS<MSG_TEMP_NOT_CREATED>();
    double width, height;
    graphic_size(graphic, width, height);
    const int id = FRAME_IDS + ++frame_count;
    char size[64];
    snprintf(size, sizeof size, "<ShapeRect 0pt 0pt %.2fpt %.2fpt>", width, height);
    const std::string file = mif_string(device_independent(path).c_str());
    mif_buffer frame;
    frame.put(" <Frame <ID ");
    frame.put_number(id);
    frame.put("> <FrameType Below> <AnchorAlign Center>\n  ");
    frame.put_str(size);
    frame.put("\n  <ImportObject <ImportObFileDI ");
    frame.put(file.data(), file.size());
    frame.put(">\n   ");
    frame.put_str(size);
    frame.put(">\n >\n");
    fwrite(frame.data(), 1, frame.size, frames);
    begin_content();
    flush_text();
    line.put("  <AFrame ");
    line.put_number(id);
    line.put(">\n");
}

// A float holds its place with a hard space, as in the MML.  A picture
// gets no frame yet: the two line feeds that stand around the MML's
// frame go in as text, as they did when its statement was dropped.
void mif_output::frame_begin(frame_kind kind)
{
    if (output_suppressed()) {
        mml_writer().frame_begin(kind);
        return;
    }
    if (kind == FRAME_FIGURE || kind == FRAME_TABLE)
        hard_space();
    else if (kind == FRAME_PICTURE)
        add_text("\n\n", 2);
}

}  // namespace mif

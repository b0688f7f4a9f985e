// The page: its head with the styles and the problem list, then the body
// that was gathered in the scratch file while the document was read.
#include "preview.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "preview_html.h"
#include "preview_mif.h"
#include "preview_reader.h"
#include "preview_state.h"
#include "preview_statements.h"

namespace {

// The labels .mk and .bad stand inside paragraphs, so they reset indent, slant, weight and
// underline that would otherwise come down to them from the paragraph's own style. The zero-width
// space after an empty paragraph gives it a line box, so it keeps its height on the page.
const char page_css[] =
    "html{background:#d9d9d9}\n"
    "body{margin:0;padding:16px 0;color:#000}\n"
    "header,.problems{box-sizing:border-box;width:8.5in;max-width:100%;margin:0 auto 12px;"
    "font:10pt/1.4 Helvetica,Arial,sans-serif}\n"
    "header{color:#444}\n"
    ".problems{background:#fff;border-left:5px solid #c00;padding:6px 14px}\n"
    ".problems.none{border-left-color:#2a2}\n"
    ".problems h1{font-size:11pt;margin:4px 0}\n"
    ".problems ol{margin:4px 0;padding-left:2.2em}\n"
    ".page{box-sizing:border-box;width:8.5in;max-width:100%;min-height:11in;margin:0 auto;"
    "padding:1in;background:#fff;box-shadow:0 1px 5px rgba(0,0,0,.35)}\n"
    ".page p{white-space:pre-wrap;overflow-wrap:break-word}\n"
    ".page p:empty::after{content:\"\\200b\"}\n"
    ".mk{display:inline-block;font:7pt/1.2 Helvetica,Arial,sans-serif;color:#6b4a00;background:#fff3c4;"
    "border:1px solid #e0b43a;border-radius:3px;padding:0 3px;margin:0 1px;vertical-align:super;"
    "text-indent:0;white-space:normal;font-style:normal;font-weight:normal;text-decoration:none}\n"
    ".bad{display:inline-block;font:8pt/1.2 Helvetica,Arial,sans-serif;color:#900;background:#ffe0e0;"
    "border:1px solid #c00;border-radius:3px;padding:0 3px;margin:0 1px;text-indent:0;"
    "font-style:normal;font-weight:normal;text-decoration:none;vertical-align:baseline}\n";

// What only a MIF page holds: tables, note references and notes, links and frames.
const char mif_css[] =
    ".page table.tb{border-collapse:collapse;margin:4pt 0;max-width:100%}\n"
    ".tb td{border:1px solid #999;padding:1pt 4pt;vertical-align:top}\n"
    ".tb thead td,.tb tfoot td{background:#f0f0f0}\n"
    ".tb caption{caption-side:top}\n"
    ".tb td.hole{background:repeating-linear-gradient(45deg,#fff,#fff 4px,#fde 4px,#fde 8px)}\n"
    ".fn{font:7pt/1 Helvetica,Arial,sans-serif;vertical-align:super;text-decoration:none;margin:0 1px}\n"
    ".xr{color:#14c}\n"
    ".fr{box-sizing:border-box;display:inline-block;max-width:100%;border:1px dashed #777;background:#f6f6f6;"
    "font:8pt/1.3 Helvetica,Arial,sans-serif;color:#333;padding:4pt;vertical-align:top;text-indent:0;"
    "font-style:normal;font-weight:normal;text-decoration:none;overflow:hidden;overflow-wrap:anywhere}\n"
    ".fr.below{display:block;margin:4pt auto}\n"
    ".notes,.lost{border-top:1px solid #999;margin-top:24pt;padding-top:6pt}\n"
    ".lost{border-top-color:#c00}\n"
    ".notes h2,.lost h2{font:bold 9pt Helvetica,Arial,sans-serif;margin:6pt 0}\n"
    ".note{display:flex;gap:6pt}\n"
    ".note>.an{font:8pt/1.6 Helvetica,Arial,sans-serif;min-width:2em;text-align:right}\n";

// Can run only after the whole document is read: the paragraph count, the formats, the classes and
// the problems are final only then. A class's position in class_css is its number, so the entry at
// 0 becomes the rule .c0.
void write_head(const preview_run &r, const preview_options &options, writer &out)
{
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    html_text(s, options.title, 255);
    s += "</title>\n<style>\n";
    s += page_css;
    if (r.mif.read)
        s += mif_css;
    for (size_t i = 0; i < r.css.class_css.size(); ++i)
        s += ".c" + std::to_string(i) + "{" + *r.css.class_css[i] + "}\n";
    s += "</style>\n</head>\n<body>\n<header>Preview of ";
    html_text(s, options.title, 255);
    s += ": " + std::to_string(r.body.paragraphs) + " paragraphs; " + std::to_string(r.statements.pars.size())
        + " paragraph formats and " + std::to_string(r.statements.fonts.size()) + " character formats defined.</header>\n";
    put(out, s);
    if (r.problems.count == 0) {
        put(out, "<section class=\"problems none\"><h1>No problems found</h1></section>\n");
    } else {
        s = "<section class=\"problems\"><h1>" + std::to_string(r.problems.count)
            + (r.problems.count == 1 ? " problem" : " problems") + (r.mif.read ? " in the MIF file" : " in the MML file")
            + "</h1>\n<ol>\n";
        // The links count from 1 because report() numbers a mark after adding its entry: the entry
        // at index 0 has the mark p1.
        for (size_t i = 0; i < r.problems.listed.size(); ++i) {
            s += "<li><a href=\"#p" + std::to_string(i + 1) + "\">line " + std::to_string(r.problems.listed[i].line) + "</a>: ";
            html_text(s, r.problems.listed[i].text);
            s += "</li>\n";
            // Writes a long list out in pieces. Clearing the string afterwards keeps a piece from
            // being written twice.
            if (s.size() > WRITE_SIZE) {
                put(out, s);
                s.clear();
            }
        }
        s += "</ol>\n";
        // The count goes on when the list is full: with 1000 problems listed, 1003 found give "and
        // 3 more, not marked".
        if (r.problems.count > r.problems.listed.size())
            s += "<p>and " + std::to_string(r.problems.count - r.problems.listed.size()) + " more, not marked</p>\n";
        s += "</section>\n";
        put(out, s);
    }
    put(out, "<main class=\"page\">\n");
}

// An unlinked file in $TMPDIR for the body; -1 on failure.
int open_scratch()
{
    const char *dir = getenv("TMPDIR");
    // mkstemp replaces the six X's in place, so the name has to be a writable buffer. An unset or
    // empty TMPDIR means /tmp.
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/paxdoc-previewXXXXXX";
    int fd = mkstemp(&name[0]);
    // The name goes at once, while the open descriptor keeps the file alive. Closing it frees the
    // space, so no way out of preview_convert has a file to delete.
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

}  // namespace

// Reads the input to its end with the body going to the scratch file, then writes the head, then
// copies the body after it. A read error does not stop the page: what was read up to then is still
// shown, and the error is returned beside it. A scratch file that fails before the head is written
// leaves `out` untouched.
preview_result preview_convert(FILE *in, FILE *out, const preview_options &options)
{
    preview_result result;
    int fd = open_scratch();
    FILE *scratch = fd >= 0 ? fdopen(fd, "w+") : nullptr;
    if (!scratch) {
        // EIO stands in when errno is 0, so a failure can't come back looking like success.
        result.scratch_error = errno ? errno : EIO;
        // When fdopen fails, the descriptor is still ours to close; once it succeeds, fclose
        // closes both.
        if (fd >= 0)
            close(fd);
        return result;
    }
    preview_run r;
    r.problems.list = options.list_problems;
    r.problems.source_name = options.source_name;
    r.in.one_at_a_time = options.one_at_a_time;
    r.body.out.file = scratch;
    start_input(r, in);
    // start_input has already read the first block, so this looks without taking anything. The
    // match is exact and at the first byte: even a blank before "<MIFFile" sends the input to the
    // MML reader.
    if (input_starts_with(r, "<MIFFile", false))
        read_mif(r);
    else
        read_document(r);
    flush(r.body.out);
    result.read_error = r.in.read_error;
    // Two buffers have to reach the file before it is read back: the writer's own, flushed above,
    // and the stream's, flushed here.
    if (r.body.out.error || fflush(scratch) != 0) {
        result.scratch_error = r.body.out.error ? r.body.out.error : errno;
        fclose(scratch);
        return result;
    }

    writer page;
    page.file = out;
    write_head(r, options, page);
    // A stream opened for update needs a repositioning between writing and reading; this also goes
    // back to the start of the body.
    rewind(scratch);
    std::vector<char> chunk(WRITE_SIZE);
    size_t n;
    flush(page);
    // Flushing after each chunk brings a write error to light at once and ends the loop.
    while (!page.error && (n = fread(chunk.data(), 1, chunk.size(), scratch)) > 0)
        put(page, chunk.data(), n), flush(page);
    // fread returns 0 at the end and on an error alike; ferror tells them apart.
    if (ferror(scratch))
        result.scratch_error = errno ? errno : EIO;
    fclose(scratch);
    put(page, "</main>\n</body>\n</html>\n");
    flush(page);
    // Skipped after an earlier error, so the first one is the one returned.
    if (!page.error && fflush(out) != 0)
        page.error = errno ? errno : EIO;
    result.write_error = page.error;
    return result;
}

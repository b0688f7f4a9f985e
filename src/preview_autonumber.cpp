// Autonumbers and their counters.
#include "preview_autonumber.h"

#include <cstring>
#include <vector>

#include "preview_html.h"

namespace {

// Turns the number pattern of a paragraph format into HTML, keeping the counters that successive
// paragraphs share. autonumber reads the pattern once from left to right: each building block
// takes the next slot of the chosen series, and put_counter spells the value unless the block is
// hidden. The counters live in the preview_run and are stepped by the call itself, so the result
// depends on the order of calls, with one call for each numbered paragraph. Blocks past the slot
// limit change nothing and show nothing.
constexpr size_t MAX_SLOTS = 64;  // autonumber counters per series

void put_counter(std::string &out, long v, char kind)
{
    // Zero has no letter or Roman form, and the Roman table reaches only to 3999, so such values
    // are written in decimal.
    if (kind == 'n' || v <= 0 || (v > 3999 && (kind == 'R' || kind == 'r'))) {
        out += std::to_string(v);
        return;
    }
    if (kind == 'A' || kind == 'a') {
        std::string s;
        // There is no zero digit, hence v - 1 in both places: 28 gives B from 27 % 26 = 1, then A
        // from 27 / 26 = 1, so AB.
        for (; v > 0; v = (v - 1) / 26)
            s.insert(s.begin(), char((kind == 'A' ? 'A' : 'a') + (v - 1) % 26));
        out += s;
        return;
    }
    static const char *const roman[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
    static const int value[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    for (int i = 0; i < 13; ++i)
        for (; v >= value[i]; v -= value[i])
            for (const char *p = roman[i]; *p; ++p)
                out += kind == 'r' ? char(*p - 'A' + 'a') : *p;
}

}  // namespace

std::string autonumber(preview_run &r, const std::string &format)
{
    std::string text;
    size_t i = 0;
    unsigned series = 0;
    if (format.size() >= 2 && format[1] == ':') {
        series = (unsigned char)format[0];
        i = 2;
    }
    std::vector<long> &counter = r.numbers.counters[series];
    size_t slot = 0;
    auto step = [&](char kind, char op, long set) {
        if (slot >= MAX_SLOTS)
            return;
        if (counter.size() <= slot)
            counter.resize(slot + 1, 0);
        long &v = counter[slot++];
        if (op == '+')
            v = v < 1000000 ? v + 1 : v;
        else if (op == '=')
            v = set;
        if (kind != ' ')
            put_counter(text, v, kind);
    };
    while (i < format.size()) {
        char c = format[i];
        if (c == '+') {
            step('n', '+', 0);
            ++i;
            continue;
        }
        if (c >= '0' && c <= '9') {
            long set = 0;
            for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
                set = set < 100000 ? set * 10 + (format[i] - '0') : set;
            step(' ', '=', set);
            continue;
        }
        if (c == '<' && i + 2 < format.size() && strchr("nAaRr ", format[i + 1])) {
            size_t j = i + 2;
            char op = 0;
            long set = 0;
            if (format[j] == '+') {
                op = '+';
                ++j;
            } else if (format[j] == '=') {
                op = '=';
                for (++j; j < format.size() && format[j] >= '0' && format[j] <= '9' && set < 100000; ++j)
                    set = set * 10 + (format[j] - '0');
            }
            // Only a complete block is taken. Otherwise i has not moved, and the '<' is copied as
            // text below.
            if (j < format.size() && format[j] == '>') {
                step(format[i + 1], op, set);
                i = j + 1;
                continue;
            }
        }
        text += c;
        ++i;
    }
    // Dropping the deeper slots restarts them: after 1.2 from "<n>.<n+>", a heading "<n+>" gives 2
    // and cuts the series to one slot, so the next "<n>.<n+>" gives 2.1.
    if (counter.size() > slot)
        counter.resize(slot);
    std::string html;
    // A MIF format's text is as the file's strings are.
    if (r.mif.read) {
        mif_text_html(html, text, r.mif.utf8);
        return html;
    }
    for (unsigned char c : text)
        if (!dropped(c))
            html += pages.text[c];
    return html;
}

// Diagnostics: the location prefix of a document diagnostic, the reports of
// the catalogue in messages.h, the system's error report and the fatal stop.
#ifndef PAXDOC_DIAG_H
#define PAXDOC_DIAG_H

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "messages.h"

namespace diag_check {

// What a print format's conversion takes, as far as the catalogue needs.
enum arg_kind { INT, LONG, LONG_LONG, STRING, OTHER };

template <typename T>
constexpr arg_kind kind_of()
{
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, const char *> || std::is_same_v<U, char *>)
        return STRING;
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, unsigned long>)
        return LONG;
    else if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>)
        return LONG_LONG;
    else if constexpr (std::is_integral_v<U> && sizeof(U) <= sizeof(int))
        return INT;  // promoted to int, as %c and %d take it
    else
        return OTHER;
}

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether `fmt` takes exactly the `n` arguments of kinds `kinds`, in order.
constexpr bool format_fits(const char *fmt, const arg_kind *kinds, int n)
{
    int used = 0;
    for (const char *p = fmt; *p; ++p) {
        if (*p != '%')
            continue;
        if (*++p == '%')
            continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
            ++p;
        for (int field = 0; field < 2; ++field) {
            if (field == 1) {
                if (*p != '.')
                    break;
                ++p;
            }
            if (*p == '*') {
                if (used == n || kinds[used++] != INT)
                    return false;
                ++p;
            }
            while (is_digit(*p))
                ++p;
        }
        arg_kind wanted = INT;
        if (*p == 'l') {
            wanted = *++p == 'l' ? (++p, LONG_LONG) : LONG;
        }
        switch (*p) {
            case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': break;
            case 'c': if (wanted != INT) return false; break;
            case 's': if (wanted != INT) return false; wanted = STRING; break;
            default: return false;
        }
        if (used == n || kinds[used++] != wanted)
            return false;
    }
    return used == n;
}

template <diag_id id, typename... Args>
constexpr bool fits()
{
    const arg_kind kinds[] = {kind_of<Args>()..., OTHER};
    return format_fits(messages[id].text, kinds, sizeof...(Args));
}

constexpr bool rows_in_order()
{
    for (int i = 0; i < MSG_COUNT; ++i)
        if (messages[i].id != i)
            return false;
    return sizeof messages / sizeof messages[0] == MSG_COUNT;
}
static_assert(rows_in_order(), "one catalogue row for each diagnostic, in the order of diag_id");

}  // namespace diag_check

// Writes the message `id` filled with the arguments and a line feed, after
// the location prefix where the message is found in the document. The
// arguments must be those that the message's text takes.
void write_message(int id, ...);

template <diag_id id, typename... Args>
void report(Args... args)
{
    static_assert(diag_check::fits<id, Args...>(), "the arguments do not fit the message");
    write_message(id, args...);
}

// The system's error report for `name`: the name, a colon, a blank and the
// description of `err`.
void system_error(const char *name, int err);
// Reports a failed write or read of `name` (errno `err`, else EIO) and
// gives the exit status 1.
int io_failure(const char *name, int err);
template <diag_id id>
int io_failure(int err)
{
    static_assert(diag_check::fits<id, const char *>(), "the message takes the system's description alone");
    write_message(id, strerror(err ? err : EIO));
    return 1;
}
// Ends the run with status 1, after the system's error report for `name`
// (none for a null one) and the cleanup that the driver installed.
[[noreturn]] void OOPS(const char *name);
// The same, with the message `id` and the description of errno.
template <diag_id id>
[[noreturn]] void OOPS()
{
    static_assert(diag_check::fits<id, const char *>(), "the message takes the system's description alone");
    write_message(id, strerror(errno));
    OOPS(nullptr);
}
// What OOPS does before the process exits.
void set_fatal_cleanup(void (*cleanup)());

// Between the files of an inclusion: begins `checkFile`'s reading of another
// file, whose diagnostics name it first, and gives what `end_file_reports`
// needs to restore when it ends.
struct file_reports {
    unsigned char printed;
    unsigned long written_before;
};
file_reports begin_file_reports();
// After an included file: the including file names itself again if the
// included one wrote a "File" line.
void end_file_reports(const file_reports &outer);

#endif

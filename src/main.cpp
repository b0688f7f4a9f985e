// The entry point.
#include <cstdio>

#include "driver.h"

int main(int argc, char **argv)
{
    // A diagnostic is written in several pieces; line buffering makes it one
    // write, however many a document has.
    static char diagnostics[BUFSIZ];
    setvbuf(stderr, diagnostics, _IOLBF, sizeof diagnostics);
    stop_cleanly_on_signals();
    return paxdoc_main(argc, argv);
}

// The options of an imported graphic (\includegraphics[width=3cm]) read
// into the size they ask for.
#ifndef PAXDOC_GRAPHIC_OPTIONS_H
#define PAXDOC_GRAPHIC_OPTIONS_H

#include <string_view>

#include "writer.h"

// The size that `options`, the text between the brackets, asks for; keys
// other than width, height, totalheight, scale and keepaspectratio, and
// values that are no plain length, are passed over.  The file's name of
// \epsfig's and \psfig's keys (file, figure) is read too, where it is
// plain characters: the graphic's name points into `options`.
imported_graphic read_graphic_options(std::string_view options);
// A length as a graphic's size gives it ("3cm", "0.5\textwidth"); not
// given where it is none.
graphic_length read_graphic_length(std::string_view value);

#endif

// The options of an imported graphic (\includegraphics[width=3cm]) read
// into the size they ask for.
#ifndef PAXDOC_GRAPHIC_OPTIONS_H
#define PAXDOC_GRAPHIC_OPTIONS_H

#include <string_view>

#include "writer.h"

// The size that `options`, the text between the brackets, asks for; keys
// other than width, height, totalheight, scale and keepaspectratio, and
// values that are no plain length, are passed over.
imported_graphic read_graphic_options(std::string_view options);

#endif

// A screen of colour ANSI art as a drawing program saves it, for the
// emulator benchmarks: a framed title, a shaded sky with stars and a sun,
// hills, large block letters with a shadow, and a menu. The picture is
// encoded the way such programs write it: a colour code only where the
// colour changes (with a reset when bright or blink must go), runs of
// blanks as cursor-forward moves, trailing blanks dropped, CR LF at each
// line's end. Lines stay within 79 columns so that terminals that wrap
// late and the door's emulator, which wraps at once, end on the same screen.
#pragma once

#include <string>

namespace gw::bench {

// `rows` lines of art (two screens and more scroll the window), after a
// reset of the colours, a clear and a move home.
std::string AnsiArt(int rows = 50);

}  // namespace gw::bench

// The text screen as the page's own text, which a visitor can select and copy and a screen
// reader reads: its 25 rows, one a line, each without its trailing blanks. Its characters are
// those the picture draws (host/picture/text_font.h: printable ASCII, all that the program
// prints); every other code is a blank, as in the picture.
#pragma once

#include <string>

#include "machine/video.h"

namespace host {

// 25 lines, each ended by '\n'.
std::string PageText(const machine::TextScreen& screen);

}  // namespace host

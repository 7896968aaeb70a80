// The 80x25 text screen as plain text: one line a row, trailing blanks and trailing empty rows
// dropped, so a page can be read, diffed and piped.
#pragma once

#include <string>

#include "machine/video.h"

namespace host {

std::string DumpTextScreen(const machine::TextScreen& screen);

}  // namespace host

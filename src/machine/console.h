// The text console: output at the cursor inside a window of rows 0..23.
//
// Row 24 is where programs of the time showed their function-key labels; console output never
// writes there, and scrolling moves only rows 1..23 up.
//
// Source: none outside the program's own behaviour: the window, the fit and wrap rules and
// the scroll are assumed to be those of the console the program was written for.
#pragma once

#include <string_view>

#include "machine/video.h"

namespace machine {

inline constexpr int kConsoleLastRow = 23;  // bottom row of the scrolling window

class Console {
 public:
  explicit Console(Video& video) : video_(video) {}

  // A text that does not fit in the rest of the row starts on the next one; a byte stored in
  // column 79 moves the cursor to the start of the next row at once.
  void Print(std::string_view text);
  void NewLine();

 private:
  Video& video_;
};

}  // namespace machine

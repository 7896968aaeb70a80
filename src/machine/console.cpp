#include "machine/console.h"

#include <algorithm>

namespace machine {

void Console::Print(std::string_view text) {
  TextCursor& cursor = video_.cursor();
  if (cursor.column + static_cast<int>(text.size()) > kTextColumns) {
    NewLine();
  }
  for (const char byte : text) {
    video_.cell(cursor.row, cursor.column) = {static_cast<std::uint8_t>(byte), cursor.attribute};
    if (++cursor.column == kTextColumns) {
      NewLine();
    }
  }
}

void Console::NewLine() {
  TextCursor& cursor = video_.cursor();
  cursor.column = 0;
  if (cursor.row < kConsoleLastRow) {
    ++cursor.row;
    return;
  }
  TextScreen& text = video_.text();
  const auto row_start = [&text](int row) { return text.begin() + row * kTextColumns; };
  std::copy(row_start(1), row_start(kConsoleLastRow + 1), row_start(0));
  std::fill(row_start(kConsoleLastRow), row_start(kConsoleLastRow + 1),
            TextCell{kBlank, cursor.attribute});
}

}  // namespace machine

#include "host/run/text_screen_dump.h"

namespace host {

std::string DumpTextScreen(const machine::TextScreen& screen) {
  std::string text;
  std::size_t kept = 0;  // length of text up to the last row that has something on it
  for (int row = 0; row < machine::kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < machine::kTextColumns; ++column) {
      line += static_cast<char>(screen[row * machine::kTextColumns + column].character);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
    if (!line.empty()) {
      kept = text.size();
    }
  }
  text.resize(kept);
  return text;
}

}  // namespace host

#include "host/web/page_text.h"

namespace host {

std::string PageText(const machine::TextScreen& screen) {
  std::string text;
  for (int row = 0; row < machine::kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < machine::kTextColumns; ++column) {
      const std::uint8_t c = screen[row * machine::kTextColumns + column].character;
      line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace host

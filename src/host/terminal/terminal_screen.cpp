#include "host/terminal/terminal_screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace host {
namespace {

constexpr char32_t kUpperHalfBlock = U'\u2580';
constexpr int kMode13Width = 320;
constexpr int kMode13Height = 200;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

machine::Rgb EightBit(const machine::Rgb& dac) {
  return {EightBitLevel(dac.red), EightBitLevel(dac.green), EightBitLevel(dac.blue)};
}

}  // namespace

void TerminalScreen::Resize(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  shown_.clear();
}

void TerminalScreen::SetStatus(std::string line) {
  status_ = std::move(line);
  shown_.clear();
}

std::vector<TerminalScreen::Cell> TerminalScreen::Compose(const LiveFrame& frame) const {
  std::vector<Cell> cells(static_cast<std::size_t>(columns_) * rows_);
  const int picture_rows = status_.empty() || rows_ < 2 ? rows_ : rows_ - 1;
  if (!status_.empty()) {
    constexpr machine::Rgb kStatusText = {170, 170, 170};  // the text modes' light grey
    for (int column = 0; column < columns_ && column < static_cast<int>(status_.size()); ++column) {
      const char c = status_[column];
      cells[static_cast<std::size_t>(rows_ - 1) * columns_ + column] = {
          c >= 0x20 && c < 0x7F ? static_cast<char32_t>(c) : U'?', kStatusText, {}};
    }
  }
  if (frame.screen.mode == machine::kModeVga320x200) {
    // A half-block cell is about square, so the picture takes 8 columns for every 3 rows.
    int height = picture_rows;
    int width = height * 8 / 3;
    if (width > columns_) {
      width = columns_;
      height = std::max(1, width * 3 / 8);
    }
    const int left = (columns_ - width) / 2;
    // The average of the source pixels a half cell covers, so that a thin object stays
    // visible on a small terminal.
    const auto average = [&frame](int x0, int x1, int y0, int y1) {
      x1 = std::max(x1, x0 + 1);
      y1 = std::max(y1, y0 + 1);
      unsigned sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const std::uint8_t* p =
              &frame.picture.rgb[(static_cast<std::size_t>(y) * kMode13Width + x) * 3];
          for (int c = 0; c < 3; ++c) {
            sum[c] += p[c];
          }
        }
      }
      const unsigned count = static_cast<unsigned>((x1 - x0) * (y1 - y0));
      return machine::Rgb{static_cast<std::uint8_t>(sum[0] / count),
                          static_cast<std::uint8_t>(sum[1] / count),
                          static_cast<std::uint8_t>(sum[2] / count)};
    };
    for (int row = 0; row < height; ++row) {
      const int top = 2 * row * kMode13Height / (2 * height);
      const int middle = (2 * row + 1) * kMode13Height / (2 * height);
      const int bottom = (2 * row + 2) * kMode13Height / (2 * height);
      for (int column = 0; column < width; ++column) {
        const int x0 = column * kMode13Width / width;
        const int x1 = (column + 1) * kMode13Width / width;
        cells[static_cast<std::size_t>(row) * columns_ + left + column] = {
            kUpperHalfBlock, average(x0, x1, top, middle), average(x0, x1, middle, bottom)};
      }
    }
  } else if (machine::IsTextMode(frame.screen.mode)) {
    for (int row = 0; row < std::min(picture_rows, machine::kTextRows); ++row) {
      for (int column = 0; column < std::min(columns_, machine::kTextColumns); ++column) {
        const machine::TextCell& cell = frame.screen.text[row * machine::kTextColumns + column];
        const char32_t glyph = cell.character >= 0x20 && cell.character < 0x7F
                                   ? static_cast<char32_t>(cell.character)
                                   : U' ';
        // In the colours of the picture the flash guard let be shown.
        const auto colour = [&](int text_colour) {
          return frame.softening.Apply(
              EightBit(frame.screen.palette[machine::kTextColourEntry[text_colour]]));
        };
        cells[static_cast<std::size_t>(row) * columns_ + column] = {
            glyph, colour(cell.attribute & 0x0F), colour((cell.attribute >> 4) & 0x07)};
      }
    }
  }
  return cells;
}

std::string TerminalScreen::Draw(const LiveFrame& frame) {
  const std::vector<Cell> cells = Compose(frame);
  std::string out;
  if (shown_.empty()) {
    out += "\x1b[0m\x1b[2J";
    shown_.assign(cells.size(), Cell{U'\0', {}, {}});  // nothing matches: all is drawn
  }
  int next_column = -1;  // where the terminal's cursor stands after the last write
  int next_row = -1;
  std::optional<Cell> colours;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const std::size_t at = static_cast<std::size_t>(row) * columns_ + column;
      const Cell& cell = cells[at];
      if (cell == shown_[at]) {
        continue;
      }
      if (row != next_row || column != next_column) {
        fmt::format_to(std::back_inserter(out), "\x1b[{};{}H", row + 1, column + 1);
      }
      if (!colours || colours->foreground != cell.foreground ||
          colours->background != cell.background) {
        fmt::format_to(std::back_inserter(out), "\x1b[{};{}m",
                       ForegroundCode(colours_, cell.foreground),
                       BackgroundCode(colours_, cell.background));
        colours = cell;
      }
      AppendUtf8(out, cell.glyph);
      shown_[at] = cell;
      next_row = row;
      next_column = column + 1;
    }
  }
  return out;
}

}  // namespace host

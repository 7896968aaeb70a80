#include "host/inspector/field_table.h"

#include <algorithm>

namespace host::inspector {

std::vector<TableBand> Bands(std::span<const TableColumn> columns, int characters) {
  TableBand keys;
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    if (columns[c].key) {
      keys.push_back(c);
    }
  }
  std::vector<TableBand> bands;
  TableBand band = keys;
  bool band_has_fields = false;
  for (int c = 0; c < static_cast<int>(columns.size());) {
    if (columns[c].key) {
      ++c;
      continue;
    }
    // The group: this column and those joined to it.
    int end = c + 1;
    while (end < static_cast<int>(columns.size()) && columns[end].joined) {
      ++end;
    }
    TableBand grown = band;
    for (int g = c; g < end; ++g) {
      grown.push_back(g);
    }
    if (band_has_fields && BandWidth(columns, grown) > characters) {
      bands.push_back(band);
      grown = keys;
      for (int g = c; g < end; ++g) {
        grown.push_back(g);
      }
    }
    band = std::move(grown);
    band_has_fields = true;
    c = end;
  }
  if (band_has_fields) {
    bands.push_back(band);
  }
  return bands;
}

int BandWidth(std::span<const TableColumn> columns, const TableBand& band) {
  int width = 0;
  for (const int c : band) {
    width += columns[c].width;
  }
  return width + std::max(0, static_cast<int>(band.size()) - 1);
}

std::vector<int> BandStarts(std::span<const TableColumn> columns, const TableBand& band) {
  std::vector<int> starts;
  int at = 0;
  for (const int c : band) {
    starts.push_back(at);
    at += columns[c].width + 1;
  }
  return starts;
}

std::string BandLine(std::span<const TableColumn> columns, const TableBand& band,
                     std::span<const std::string> texts) {
  std::string line;
  for (const int c : band) {
    if (!line.empty()) {
      line += ' ';
    }
    const std::string& text = texts[c];
    const auto width = static_cast<std::size_t>(columns[c].width);
    const std::size_t room = width - std::min(width, text.size());
    const std::size_t before = columns[c].centred ? room / 2 : room;
    line.append(before, ' ');
    line += text;
    line.append(room - before, ' ');
  }
  return line;
}

}  // namespace host::inspector

// A table of the chip's fields as the panel draws them: each column a heading over its values,
// numbers right-aligned under their heading and a flag's digit in the middle of its, so that two
// neighbours never read as one (AM's "0" and KSL's "0.0"). A table wider than
// the room it is given is cut into bands, one under the other, each of whole groups of columns
// and each beginning with the table's key columns (a voice's or an operator's number), so that
// a row can still be told in every band.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::inspector {

struct TableColumn {
  std::string_view heading;
  int width = 0;         // in characters: the heading's and every value's
  bool key = false;      // at the left of every band
  bool joined = false;   // in the same band as the column before it
  bool centred = false;  // its values in the middle of the column: flags, 0 or 1
};

// One band of a table: the columns it shows, in order.
using TableBand = std::vector<int>;

// The bands of a table within `characters` characters: as many whole groups of columns in each
// as fit; a group too wide for the room alone makes a band of its own.
std::vector<TableBand> Bands(std::span<const TableColumn> columns, int characters);
// The characters a band takes.
int BandWidth(std::span<const TableColumn> columns, const TableBand& band);
// The character at which each column of a band starts.
std::vector<int> BandStarts(std::span<const TableColumn> columns, const TableBand& band);
// A line of a band: texts[c] (one for each column of the table) in column c, right-aligned or
// centred as the column has it.
std::string BandLine(std::span<const TableColumn> columns, const TableBand& band,
                     std::span<const std::string> texts);

}  // namespace host::inspector

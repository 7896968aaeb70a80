// What every abbreviation the inspector shows means, and in what unit: the one table from which
// the panel draws its legend, `--inspect` takes its spelled-out words and the page shows the
// meaning of a name on hover or tap.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace host::inspector {

struct LegendEntry {
  enum class Kind {
    Field,  // a register's field or a column of the panel
    Value,  // a word that stands for one of a field's values
    Unit,
  };
  Kind kind;
  // Views of whole literals: each ends in a NUL, which the page's module relies on.
  std::string_view name;   // as the panel shows it
  std::string_view words;  // as `--inspect` spells it out
  std::string_view unit;   // its unit or values; "" where the words say it all
};

std::span<const LegendEntry> Legend();
// The entry of a name as the panel shows it; nullptr for one without.
const LegendEntry* LegendFor(std::string_view name);
// An entry as the panel's legend shows it: "KSL  key scale level, dB/oct".
std::string LegendText(const LegendEntry& entry);
// The words of a name that has an entry (the table's names are spelled right: a name without
// one is a fault of ours, and stops the program).
std::string_view WordsFor(std::string_view name);

}  // namespace host::inspector

// The register programme that makes voice 0 a noise voice, held as data: a constant table of
// short texts read two at a time as (register, value) pairs. A pair whose register text is
// "-1" ends a block. The same table holds the register list that the help page prints.
#pragma once

#include <array>
#include <string_view>

#include "program/cells.h"
#include "program/fm/register_access.h"

namespace fm {

inline constexpr int kTextItemCount = 62;           // items 0..61; the end marker follows
inline constexpr Number kProgrammeBlockOne = 0;     // ten pairs and a sentinel pair
inline constexpr Number kProgrammeBlockTwo = 22;    // four pairs and a sentinel pair
inline constexpr Number kDisplayRegisterList = 32;  // fourteen pairs and a sentinel pair
inline constexpr std::string_view kBlockEnd = "-1";

extern const std::array<std::string_view, kTextItemCount> kTextItemTable;

// The number at the start of a text: "&H20" is 32, "015" is 15, "128+64+15" is 128. Never fails;
// a text that holds no number gives 0.
Number ParseNumberPrefix(std::string_view text);

class RegisterProgramme {
 public:
  RegisterProgramme(machine::Machine& machine, program::SharedCells& shared, RegisterAccess& access)
      : machine_(machine), shared_(shared), access_(access) {}

  // The item at dataCursor; dataCursor moves on by one. Reading at the end marker stops the
  // program with error 4.
  program::Text ReadNextItem();
  // Writes both blocks of the programme to the chip, fourteen register writes.
  void LoadRegisterProgramme();

 private:
  // Reads pairs from dataCursor and writes them until a sentinel pair.
  void WriteBlock();

  machine::Machine& machine_;
  program::SharedCells& shared_;
  RegisterAccess& access_;
};

}  // namespace fm

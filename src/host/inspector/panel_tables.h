// The panel's three tables of decoded fields: the global registers (01, 08 and BD, each register
// heading its fields), the voices and the operators. Their columns, and the texts of a row as
// the register file stands. Every heading is a name of the legend (field_legend.h).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/inspector/chip_fields.h"
#include "host/inspector/field_table.h"
#include "host/inspector/register_activity.h"

namespace host::inspector {

std::span<const TableColumn> GlobalColumns();
std::span<const TableColumn> VoiceColumns();
std::span<const TableColumn> OperatorColumns();

// A row's texts, one for each column.
std::vector<std::string> GlobalTexts(const RegisterFile& registers);
std::vector<std::string> VoiceTexts(const RegisterActivity& activity, int voice);
std::vector<std::string> OperatorTexts(const RegisterFile& registers, int op);
// Whether any of a voice's registers, or an operator's, is not 0: a voice or an operator whose
// registers are all 0 is silent (its key is off, its attack rate 0).
bool VoiceInUse(const RegisterFile& registers, int voice);
bool OperatorInUse(const RegisterFile& registers, int op);
// Whether a column of the globals' table is a register's number, which heads the fields after it.
bool IsRegisterColumn(int column);
// What the voice's row shows changes only when this does: its registers and its writes a
// second.
std::uint64_t VoiceLook(const RegisterActivity& activity, int voice);
std::uint64_t OperatorLook(const RegisterFile& registers, int op);

}  // namespace host::inspector

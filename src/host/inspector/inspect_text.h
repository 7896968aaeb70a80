// The inspector's model at one moment as text (docs/inspect-format.md): every register as
// RR=VV, the global registers, the nine voices and the eighteen operators decoded with their
// units, when each written register was last written and how often in the second before, and
// the output's level. One fact a line, in a fixed order, so that two moments diff line by line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/inspector/register_activity.h"
#include "host/inspector/sound_window.h"

namespace host::inspector {

// moment: how the moment was asked for ("p120", "2.5s", "final key wait"); time_ns: when it
// was; activity: advanced to that time; level: of the kScopeSpanMs of sound before it.
std::string InspectText(std::string_view moment, std::uint64_t time_ns,
                        const RegisterActivity& activity, const SoundLevel& level);

// The lines of the decoded state alone, as the text has them.
std::string GlobalLines(const RegisterFile& registers);
std::string VoiceLine(const RegisterFile& registers, int voice);
std::string OperatorLine(const RegisterFile& registers, int op);

}  // namespace host::inspector

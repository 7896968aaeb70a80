// What leaves a real YM3812 or YMF262 quiet, whatever was written to it before: the writes a
// run sends before its first and after its last.
//
// On each voice both operators go to the lowest level (total level 63, 47.25 dB down) and the
// fastest release, then the key goes off: with release rate 0, the rate a cleared register
// holds, a key-off would hold the voice where it stands instead of letting it die away. The
// rhythm section's drums go off. All of that on both register banks of a YMF262, whose second
// bank holds voices 9-17, and last the YMF262 leaves its OPL3 mode (register 0x105, NEW = 0),
// in which it would take the program's writes otherwise than a YM3812 (its output enables in
// 0xC0 to 0xC8 would be 0: silence).
//
// Sources: the registers and their fields are Yamaha's "YM3812 Application Manual" and
// "YMF262 Application Manual" (documented). That a YM3812 board drops the second bank's writes
// or takes them as the same writes to its one bank, both harmless here, is assumed.
#pragma once

#include <vector>

#include "host/serial_chip/board_protocol.h"

namespace host {

std::vector<ChipWrite> SilencingWrites();

}  // namespace host

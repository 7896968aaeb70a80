// Registers under which the FM chip's output cannot change: every voice's F-number 0 (its
// phase stands still, and vibrato, a fraction of the F-number, adds nothing), every operator's
// attack, decay and release rates 0 (rate 0 never moves an envelope, in whatever phase it is),
// no tremolo, no feedback (an operator's output is then a function of its frozen phase and
// level alone), no rhythm mode (whose noise runs on by itself), no CSM mode and no test bits
// but the waveform select. The program leaves the chip so when it silences it: every register
// 0.
//
// The emulators agree: in Nuked OPL3 an envelope of rate 0 takes increments of 0 and a phase
// moves by F-number << block; MAME's and DOSBox's cores compute both the same way. What an
// emulator may still do for a few samples (finish a key-off's state change, empty a pipeline)
// is why the chip only trusts the stillness once the output has stood for a while.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

bool RegistersHoldOutputStill(const std::array<std::uint8_t, 256>& registers);

}  // namespace machine

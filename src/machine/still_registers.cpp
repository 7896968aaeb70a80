#include "machine/still_registers.h"

#include "machine/opl2.h"

namespace machine {

bool RegistersHoldOutputStill(const std::array<std::uint8_t, 256>& registers) {
  const auto at = [&registers](std::uint8_t base, int offset) {
    return registers[static_cast<std::uint8_t>(base + offset)];
  };
  if ((registers[opl2::kTest] & ~opl2::kWaveformSelectEnable) != 0 ||
      opl2::CompositeSineMode(registers[opl2::kKeyboardSplit]) ||
      opl2::RhythmMode(registers[opl2::kRhythm])) {
    return false;
  }
  for (int voice = 0; voice < opl2::kVoices; ++voice) {
    if (opl2::Fnum(at(opl2::kVoiceFnumLow, voice), at(opl2::kVoiceKeyBlock, voice)) != 0 ||
        opl2::Feedback(at(opl2::kVoiceFeedback, voice)) != 0) {
      return false;
    }
  }
  for (int op = 0; op < opl2::kOperators; ++op) {
    const int offset = opl2::OperatorOffset(op);
    const std::uint8_t attack_decay = at(opl2::kOperatorAttackDecay, offset);
    if (opl2::Tremolo(at(opl2::kOperatorFlags, offset)) || opl2::AttackRate(attack_decay) != 0 ||
        opl2::DecayRate(attack_decay) != 0 ||
        opl2::ReleaseRate(at(opl2::kOperatorSustainRelease, offset)) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace machine

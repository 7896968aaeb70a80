#include "host/inspector/frequency_strip.h"

#include "machine/opl2.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

void FrequencyStrip::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg,
                                     const RegisterFile& registers) {
  if (reg != opl2::kVoiceFnumLow && reg != opl2::kVoiceKeyBlock) {
    return;
  }
  const VoiceFields voice = DecodeVoice(registers, 0);
  points_.push_back({time_ns, voice.frequency_hz, voice.key_on && !keyed_});
  keyed_ = voice.key_on;
  Advance(time_ns);
}

void FrequencyStrip::Advance(std::uint64_t now_ns) {
  while (!points_.empty() && now_ns >= points_.front().time_ns + kStripSpanNs) {
    points_.pop_front();
  }
}

}  // namespace host::inspector

#include "host/serial_chip/chip_silencing.h"

#include "machine/opl2.h"

namespace host {
namespace {

namespace opl2 = machine::opl2;

constexpr std::uint8_t kLowestLevel = 0x3F;     // key-scale level 0, total level 63
constexpr std::uint8_t kFastestRelease = 0x0F;  // sustain level 0, release rate 15
constexpr std::uint8_t kKeyOff = 0x00;          // and block 0, F-number 0
constexpr std::uint8_t kRhythmOff = 0x00;       // in bank 0: rhythm mode and every drum off
constexpr std::uint8_t kBanks = 2;              // a YMF262's; a YM3812 has bank 0
constexpr std::uint8_t kOpl3Bank = 1;
constexpr std::uint8_t kOpl3Mode = 0x05;  // in bank 1: bit 0, NEW, the OPL3's own features
constexpr std::uint8_t kYm3812Mode = 0x00;

}  // namespace

std::vector<ChipWrite> SilencingWrites() {
  std::vector<ChipWrite> writes;
  for (std::uint8_t bank = 0; bank < kBanks; ++bank) {
    for (int voice = 0; voice < opl2::kVoices; ++voice) {
      for (const std::uint8_t op : {opl2::ModulatorOf(voice), opl2::CarrierOf(voice)}) {
        writes.push_back(
            {bank, static_cast<std::uint8_t>(opl2::kOperatorLevel + op), kLowestLevel});
        writes.push_back(
            {bank, static_cast<std::uint8_t>(opl2::kOperatorSustainRelease + op), kFastestRelease});
      }
    }
    for (int voice = 0; voice < opl2::kVoices; ++voice) {
      writes.push_back({bank, static_cast<std::uint8_t>(opl2::kVoiceKeyBlock + voice), kKeyOff});
    }
  }
  writes.push_back({0, opl2::kRhythm, kRhythmOff});
  writes.push_back({kOpl3Bank, kOpl3Mode, kYm3812Mode});
  return writes;
}

}  // namespace host

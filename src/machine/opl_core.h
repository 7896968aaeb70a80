// The emulator core behind the FM chip: one of AdPlug's OPL emulators, run at the chip's own
// sample rate and giving one mono channel (the YM3812 has one output).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace machine {

inline constexpr std::uint64_t kOplClockHz = 3'579'545;  // the AdLib's crystal, NTSC colour burst
inline constexpr std::uint64_t kOplSampleRate = 49'716;  // one sample per 72 clocks

enum class OplCoreKind {
  Nuked,  // Nuked OPL3 in its OPL2 mode: cycle-accurate, the most faithful
  Mame,   // MAME's YM3812: about 13 times faster
  Woody,  // DOSBox's "woody" OPL
};

std::optional<OplCoreKind> OplCoreByName(std::string_view name);

class OplCore {
 public:
  virtual ~OplCore() = default;
  virtual void Write(std::uint8_t reg, std::uint8_t value) = 0;
  // The next `count` samples at kOplSampleRate.
  virtual void Render(std::int16_t* mono, std::size_t count) = 0;
};

std::unique_ptr<OplCore> MakeOplCore(OplCoreKind kind);

}  // namespace machine

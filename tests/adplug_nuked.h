// AdPlug's copy of Nuked OPL3, the reference that the emulated YM3812 (machine/ym3812) is held
// to: the tests and benchmarks run it beside ours on the same writes.
#pragma once

#include <adplug/nemuopl.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "machine/opl_core.h"

namespace testing_support {

class AdplugNuked final : public machine::OplCore {
 public:
  AdplugNuked() : core_(static_cast<int>(machine::kOplSampleRate)) { core_.init(); }
  void Write(std::uint8_t reg, std::uint8_t value) override { core_.write(reg, value); }
  // Nuked OPL3 renders stereo: the left channel is the OPL2's output (the right one is mixed
  // at another point of its sample, after the carriers of voices 6 to 8).
  void Render(std::int16_t* mono, std::size_t count) override {
    while (count > 0) {
      const std::size_t now = std::min(count, kChunk);
      core_.update(stereo_.data(), static_cast<int>(now));
      for (std::size_t i = 0; i < now; ++i) {
        mono[i] = stereo_[2 * i];
      }
      mono += now;
      count -= now;
    }
  }

 private:
  static constexpr std::size_t kChunk = 512;
  CNemuopl core_;
  std::array<short, 2 * kChunk> stereo_{};
};

}  // namespace testing_support

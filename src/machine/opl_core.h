// The emulator core behind the FM chip: our own emulation of the YM3812 (ym3812/chip.h), or
// one of AdPlug's OPL emulators, run at the chip's own sample rate and giving one mono channel
// (the YM3812 has one output).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "machine/opl2.h"

namespace machine {

class OplCore {
 public:
  virtual ~OplCore() = default;
  virtual void Write(std::uint8_t reg, std::uint8_t value) = 0;
  // The next `count` samples at kOplSampleRate.
  virtual void Render(std::int16_t* mono, std::size_t count) = 0;
};

// A kind of core, as the command line names it.
struct OplCoreType {
  std::string_view name;
  std::string_view description;
  std::unique_ptr<OplCore> (*make)();
};

// Every core the FM chip can run on, the default first.
std::span<const OplCoreType> OplCoreTypes();
const OplCoreType& DefaultOplCore();
// The core of that name, or nothing.
const OplCoreType* OplCoreByName(std::string_view name);

}  // namespace machine

#include "machine/opl_core.h"

#include <adplug/temuopl.h>
#include <adplug/wemuopl.h>

#include <algorithm>

#include "machine/ym3812/chip.h"

namespace machine {
namespace {

constexpr std::size_t kChunk = 512;  // samples rendered per call into the core

// A core that writes mono directly.
template <typename Core>
class MonoCore final : public OplCore {
 public:
  MonoCore() : core_(static_cast<int>(kOplSampleRate), /*bit16=*/true, /*usestereo=*/false) {
    core_.init();
  }
  void Write(std::uint8_t reg, std::uint8_t value) override { core_.write(reg, value); }
  void Render(std::int16_t* mono, std::size_t count) override {
    while (count > 0) {
      const std::size_t now = std::min(count, kChunk);
      core_.update(mono, static_cast<int>(now));
      mono += now;
      count -= now;
    }
  }

 private:
  Core core_;
};

template <typename Core>
std::unique_ptr<OplCore> Make() {
  return std::make_unique<Core>();
}

constexpr OplCoreType kOplCoreTypes[] = {
    {"nuked", "the YM3812 emulated here, sample for sample as Nuked OPL3: the most faithful",
     Make<ym3812::Chip>},
    {"mame", "MAME's YM3812: another emulation, with a sound of its own", Make<MonoCore<CTemuopl>>},
    {"woody", "DOSBox's \"woody\" OPL", Make<MonoCore<CWemuopl>>},
};

}  // namespace

std::span<const OplCoreType> OplCoreTypes() {
  return kOplCoreTypes;
}

const OplCoreType& DefaultOplCore() {
  return kOplCoreTypes[0];
}

const OplCoreType* OplCoreByName(std::string_view name) {
  for (const OplCoreType& type : kOplCoreTypes) {
    if (type.name == name) {
      return &type;
    }
  }
  return nullptr;
}

}  // namespace machine

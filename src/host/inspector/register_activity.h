// The register file as the inspector sees it: the last byte written to each register, when it
// was written and how many times in the last second, all in the run's virtual time.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "host/inspector/chip_fields.h"
#include "machine/fm_chip.h"

namespace host::inspector {

// The span over which writes are counted: "how often a second".
inline constexpr std::uint64_t kRateWindowNs = 1'000'000'000;

class RegisterActivity final : public machine::FmWriteObserver {
 public:
  // Starts from a register file (all 0 at power-on).
  explicit RegisterActivity(const RegisterFile& registers = {}) : registers_(registers) {}

  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  // The time is now_ns, no earlier than the last write: writes a second old and more stop
  // counting.
  void Advance(std::uint64_t now_ns);

  const RegisterFile& registers() const { return registers_; }
  std::optional<std::uint64_t> last_written_ns(std::uint8_t reg) const {
    return written_[reg] ? std::optional(last_written_ns_[reg]) : std::nullopt;
  }
  // The writes to reg in the second up to the time of the last Advance or write.
  std::uint32_t writes_in_last_second(std::uint8_t reg) const { return recent_count_[reg]; }

 private:
  struct Write {
    std::uint64_t time_ns;
    std::uint8_t reg;
  };

  RegisterFile registers_;
  std::array<std::uint64_t, 256> last_written_ns_{};
  std::array<bool, 256> written_{};
  std::deque<Write> recent_;  // the writes of the last second, oldest first
  std::array<std::uint32_t, 256> recent_count_{};
};

}  // namespace host::inspector

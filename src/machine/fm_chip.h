// The YM3812 (OPL2) at ports 0x388 (register select, status on read) and 0x389 (data).
//
// The chip's registers are write-only: a write to 0x388 latches a register number, a write to
// 0x389 stores a byte into the latched register. Reading either port gives the status register:
//
//   bit  7    6    5    4..0
//        IRQ  T1   T2   (0x06 on a YM3812)
//
// The program never starts the timers, so an idle chip reads 0x06.
//
// The chip sounds on the virtual clock, sample by sample: sample n covers the time
// [n, n+1) / 49716 s, and a register write takes effect at the sample its time falls in. Before
// a write reaches the emulator core, the core renders every sample before that one.
//
// A chip whose registers hold its output still (still_registers.h), as the silenced chip does
// while the help page waits for its key, makes one level for ever: once the core's output has
// stood at one value for kSteadySamples, the chip repeats that value instead of running the
// core, and runs the core over the samples it skipped before the next write reaches it, so that
// the core goes on exactly as if it had never stopped.
//
// Sources: the status bits and the one sample per 72 master clocks are documented in Yamaha's
// "YM3812 Application Manual". That the low bits read 0x06 on a YM3812 is documented only by
// the programming guides of the time (their OPL2/OPL3 tell reads them: 0 on an OPL3), not
// measured here. A write taking effect within its own sample is assumed: a real chip latches
// it within a few master clocks, far less than a sample.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "machine/opl2.h"
#include "machine/opl_core.h"
#include "machine/output_coupling.h"
#include "machine/port_bus.h"
#include "machine/virtual_clock.h"

namespace machine {

// Hears every register write as the chip takes it: at the time of its data-port write.
class FmWriteObserver {
 public:
  virtual ~FmWriteObserver() = default;
  virtual void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) = 0;
};

// Hears the card's output, mono at 49716 Hz, in blocks that follow each other without a gap.
class AudioObserver {
 public:
  virtual ~AudioObserver() = default;
  virtual void AudioRendered(std::span<const std::int16_t> samples) = 0;
};

class FmChip : public PortDevice {
 public:
  static constexpr std::uint8_t kIdleStatus = 0x06;  // no timer expired, no interrupt

  FmChip(const VirtualClock& clock, std::unique_ptr<OplCore> core);

  void PortWritten(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t PortRead(std::uint16_t port) override;

  void AddWriteObserver(FmWriteObserver& observer) { write_observers_.push_back(&observer); }
  void AddAudioObserver(AudioObserver& observer) { audio_observers_.push_back(&observer); }
  // Renders every sample before the one that until_ns falls in and delivers them to the audio
  // observers. Between two such calls the chip delivers what it has rendered whenever that
  // reaches kLargestPendingSamples.
  void DeliverAudio(std::uint64_t until_ns);

  // The last byte written to each register number (0 at power-on).
  const std::array<std::uint8_t, 256>& registers() const { return registers_; }

 private:
  void RenderUntil(std::uint64_t sample);
  void DeliverPending();
  bool Still();
  // The core renders the samples that the still output stood in for, and forgets them.
  void CatchUp();

  // How long the core's output must stand at one value before the chip trusts it to stay:
  // far longer than any emulator's pipeline or a key-off's last change of state.
  static constexpr std::uint64_t kSteadySamples = 256;
  // About a millisecond: the program writes to the chip every pass, so its sound leaves in
  // pieces this small, and a host that plays it live need queue no more than that ahead.
  static constexpr std::size_t kLargestPendingSamples = 50;

  const VirtualClock& clock_;
  std::unique_ptr<OplCore> core_;
  OutputCoupling coupling_;
  std::uint8_t selected_ = 0;
  std::array<std::uint8_t, 256> registers_{};
  std::uint64_t rendered_ = 0;         // samples rendered since power-on
  std::vector<std::int16_t> pending_;  // rendered, not yet delivered
  // Whether the registers hold the output still: looked at only once the output has stood
  // since the last write, which in the demonstration it never does (its writes come every pass).
  std::optional<bool> still_;
  std::int16_t steady_level_ = 0;  // the core's last output, and for how many samples
  std::uint64_t steady_samples_ = 0;
  std::uint64_t skipped_ = 0;  // samples the core owes: repeated without it
  std::vector<FmWriteObserver*> write_observers_;
  std::vector<AudioObserver*> audio_observers_;
};

}  // namespace machine

// A real YM3812 or YMF262 on a board behind a serial line (--opl serial:DEVICE), playing the
// run's register writes as the emulated chip takes them.
//
// Each write leaves the host when its virtual time falls due on the run's wall schedule, or as
// soon after as the line allows. Three bytes at 115200 baud, 8N1, take 260.4 us: the line
// carries 3840 writes a second, and the program, which spaces its writes at least 266 us apart
// (two port accesses and two settle pauses), makes at most 3759. The PC makes a frame's writes
// in a burst, kLeadMs ahead of the wall clock; a thread of their own sends them one at a time,
// each at its time. The line's pace is modelled, not asked of the driver (a pseudo-terminal or
// a USB bridge takes bytes faster than they travel): a write goes onto the line when it falls
// due or when the one before it has had its time there, whichever is later, and it is handed to
// the driver then, or one write's time early when it waits for the line, so that the line goes
// on without a gap however late the sender wakes. The driver so never holds more than one
// write (on a 16550 UART its queue stood empty through a run): how late a write leaves is the
// sender's to see and to bound.
//
// A write that would leave more than kLongestLagMs late (a run made faster than the line with
// --speed, or a host that kept the sender from running) delays the schedule by the excess. The
// PC, paced by the same schedule, waits: the run slows to what the line carries, and every
// write is still sent, in order, at most kLongestLagMs late. The end of the run says by how much
// it was held back.
//
// The chip is silenced (chip_silencing.h) as the line opens and once the run is over, however
// it ended, before the line closes. A line that goes away mid-run (the board unplugged) switches
// the run off with exit status 1.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/serial_line.h"
#include "host/run/session.h"
#include "host/run/wall_schedule.h"
#include "machine/fm_chip.h"

namespace host {

inline constexpr std::uint32_t kLongestLagMs = 20;

class RealChip final : public machine::FmWriteObserver {
 public:
  // Opens the line, waits for a board that restarts as its line opens, silences the chip.
  // Throws CannotRun with the line that says why it cannot.
  explicit RealChip(const std::filesystem::path& device);
  // Finishes, if nothing did.
  ~RealChip() override;
  RealChip(const RealChip&) = delete;
  RealChip& operator=(const RealChip&) = delete;

  // From now on the session's register writes leave at their times on `schedule`, which paces
  // the session's PC; a line that goes away switches the session off.
  void Play(Session& session, WallSchedule& schedule);
  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  // The run is over: the writes still waiting leave at their times, then the silencing, and the
  // line closes. Reports a line that went away and a run slowed to the line's pace on standard
  // error, one line each; gives the final exit status.
  int Finish(int status);

 private:
  using Clock = WallSchedule::Clock;
  struct TimedWrite {
    std::uint64_t time_ns;
    std::uint8_t reg;
    std::uint8_t value;
  };

  // The sender's thread: every write as it falls due, until the run is over.
  void Send();
  // Whether the line took it.
  bool SendOnTime(const TimedWrite& write);
  void Silence();
  void Close();

  std::string device_;
  std::unique_ptr<SerialLine> line_;
  WallSchedule* schedule_ = nullptr;
  PowerSwitch* power_ = nullptr;
  Clock::time_point line_free_;      // when the line has carried what it was given
  Clock::duration held_back_{};      // how much later the run went on for the line's sake
  std::optional<std::string> lost_;  // why the line went away

  std::mutex mutex_;
  std::condition_variable woken_;
  std::vector<TimedWrite> incoming_;  // made by the PC, not yet taken by the sender
  bool closing_ = false;
  bool closed_ = false;
  std::thread sender_;
};

}  // namespace host

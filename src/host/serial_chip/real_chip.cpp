#include "host/serial_chip/real_chip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <ratio>

#include "host/platform/thread_timing.h"
#include "host/run/exit_status.h"
#include "host/serial_chip/board_protocol.h"
#include "host/serial_chip/chip_silencing.h"

namespace host {
namespace {

// One write's time on the line: three bytes of ten bits.
constexpr auto kWriteTime = std::chrono::ceil<std::chrono::nanoseconds>(
    std::chrono::duration<std::int64_t,
                          std::ratio<kBoardBytesPerWrite * kSerialBitsPerByte, kSerialBaud>>(1));
constexpr auto kLongestLag = std::chrono::milliseconds(kLongestLagMs);
// A line that takes no byte for this long is taken for gone: a board that stopped reading.
constexpr auto kStall = std::chrono::milliseconds(2000);
// An Arduino restarts when DTR rises as its line opens; its boot loader waits for a new sketch
// for up to about two seconds before the sketch that drives the chip starts to listen.
constexpr auto kBoardStartUp = std::chrono::milliseconds(2000);
// What the line may take to send the silencing (24 ms at 115200 baud) before it closes.
constexpr auto kLongestDrain = std::chrono::milliseconds(500);

}  // namespace

RealChip::RealChip(const std::filesystem::path& device) : device_(device.string()) {
  auto opened = SerialLine::Open(device);
  if (const std::string* why = std::get_if<std::string>(&opened)) {
    throw CannotRun(*why);
  }
  line_ = std::move(std::get<std::unique_ptr<SerialLine>>(opened));
  if (line_->has_modem_lines()) {
    std::this_thread::sleep_for(kBoardStartUp);
  }
  Silence();
  if (lost_) {
    throw CannotRun(fmt::format("cannot write to {}: {}", device_, *lost_));
  }
}

RealChip::~RealChip() {
  Close();
}

void RealChip::Play(Session& session, WallSchedule& schedule) {
  schedule_ = &schedule;
  power_ = &session;
  session.Listen(static_cast<machine::FmWriteObserver&>(*this));
  sender_ = std::thread([this] {
    WakeThisThreadOnTime();
    Send();
  });
}

void RealChip::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) {
  {
    const std::lock_guard lock(mutex_);
    incoming_.push_back({time_ns, reg, value});
  }
  woken_.notify_one();
}

void RealChip::Send() {
  std::vector<TimedWrite> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      woken_.wait(lock, [this] { return !incoming_.empty() || closing_; });
      if (incoming_.empty()) {
        return;
      }
      batch.swap(incoming_);
    }
    for (const TimedWrite& write : batch) {
      if (!SendOnTime(write)) {
        power_->SwitchOff(kExitFailure);
        return;
      }
    }
    batch.clear();
  }
}

bool RealChip::SendOnTime(const TimedWrite& write) {
  const Clock::time_point due = schedule_->DueAt(write.time_ns);
  std::this_thread::sleep_until(std::max(due, line_free_ - kWriteTime));
  const Clock::time_point on_line = std::max(Clock::now(), line_free_);
  if (on_line - due > kLongestLag) {
    const Clock::duration excess = on_line - due - kLongestLag;
    schedule_->Delay(excess);
    held_back_ += excess;
  }
  lost_ = line_->Write(EncodeForBoard({0, write.reg, write.value}), kStall);
  line_free_ = on_line + kWriteTime;
  return !lost_;
}

void RealChip::Silence() {
  const std::vector<ChipWrite> writes = SilencingWrites();
  std::vector<std::uint8_t> bytes;
  for (const ChipWrite& write : writes) {
    const auto encoded = EncodeForBoard(write);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  const Clock::time_point sent = Clock::now();
  lost_ = line_->Write(bytes, kStall);
  line_free_ = std::max(line_free_, sent) + static_cast<std::int64_t>(writes.size()) * kWriteTime;
}

void RealChip::Close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  woken_.notify_one();
  if (sender_.joinable()) {
    sender_.join();
  }
  if (!lost_) {
    Silence();
  }
  line_->Drain(kLongestDrain);
  line_.reset();
}

int RealChip::Finish(int status) {
  Close();
  if (held_back_ > Clock::duration::zero()) {
    fmt::print(stderr,
               "fmnoise: the serial line fell more than {} ms behind: the run was held back {:.3f} "
               "s to let it catch up\n",
               kLongestLagMs, std::chrono::duration<double>(held_back_).count());
  }
  if (lost_) {
    fmt::print(stderr, "fmnoise: the serial line {} went away: {}\n", device_, *lost_);
    return status == kExitOk ? kExitFailure : status;
  }
  return status;
}

}  // namespace host

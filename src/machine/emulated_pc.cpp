#include "machine/emulated_pc.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "machine/raster_timing.h"

namespace machine {
namespace {

constexpr int kExitNormal = 0;
constexpr int kExitErrorStop = 1;  // the host process reports the error stop as a failure

// A number as the console prints it: the place of its sign (a blank when not negative), the
// digits, one blank after.
std::string SignedNumber(std::uint64_t magnitude, bool negative) {
  return fmt::format("{}{} ", negative ? '-' : ' ', magnitude);
}

}  // namespace

EmulatedPc::EmulatedPc(PcConfig config, KeySource& keys, Pacer* pacer)
    : config_(std::move(config)),
      keys_(keys),
      pacer_(pacer),
      clock_(config_.costs),
      fm_chip_(clock_, config_.opl->make()),
      video_(clock_),
      console_(video_),
      interpreter_(video_, console_),
      dos_(config_.dos, video_, interpreter_),
      mode_record_{video_.mode(), video_.mode()},
      start_cursor_visible_(video_.cursor().visible) {
  ports_.Map(opl2::kAddressPort, fm_chip_);
  ports_.Map(opl2::kDataPort, fm_chip_);
  ports_.Map(vga::kDacWriteIndexPort, video_);
  ports_.Map(vga::kDacDataPort, video_);
  ports_.Map(vga::kInputStatusPort, video_);
  video_.OnModeSet([this](std::uint8_t mode) {
    Notify([mode](OperationObserver& o, std::uint64_t t) { o.ModeSet(t, mode); });
  });
}

void EmulatedPc::CheckPower() const {
  if (switched_off_.load(std::memory_order_relaxed)) {
    throw PoweredOff{};
  }
}

void EmulatedPc::ShowFramesDue() {
  if (clock_.now_ns() >= next_frame_ns_) {
    ShowFrames();
  }
}

void EmulatedPc::ShowFrames() {
  for (; next_frame_ns_ <= clock_.now_ns(); next_frame_ns_ = FrameStartNs(++next_frame_)) {
    // A long idle shows many frames at once: the power switch is heard between any two.
    CheckPower();
    // The chip's sound up to the frame, which a frame without writes to it has not handed on.
    fm_chip_.DeliverAudio(next_frame_ns_);
    const Frame frame = Screen(next_frame_, next_frame_ns_);
    for (FrameObserver* observer : frame_observers_) {
      observer->FrameStarted(frame);
    }
    if (pacer_ != nullptr) {
      pacer_->Pace(next_frame_ns_);
    }
  }
}

Frame EmulatedPc::Screen(std::uint64_t number, std::uint64_t time_ns) const {
  return Frame{
      number,        time_ns,        video_.mode(), video_.graphics(), video_.dac().palette(),
      video_.text(), video_.cursor()};
}

void EmulatedPc::BeginOperation() {
  CheckPower();
  ShowFramesDue();
  ++operations_;
}

void EmulatedPc::PortWrite(std::uint16_t port, double value) {
  BeginOperation();
  const std::optional<std::int16_t> converted = RoundToInt16(value);
  if (!converted) {
    Fail(kErrorOverflow);
  }
  const auto byte = static_cast<std::uint8_t>(*converted & 0xFF);
  Notify([&](OperationObserver& o, std::uint64_t t) { o.PortWritten(t, port, byte); });
  ports_.Write(port, byte);
  clock_.Advance(clock_.costs().port_access_ns);
}

std::uint8_t EmulatedPc::PortRead(std::uint16_t port) {
  BeginOperation();
  const std::uint8_t byte = ports_.Read(port);
  Notify([&](OperationObserver& o, std::uint64_t t) { o.PortRead(t, port, byte); });
  clock_.Advance(clock_.costs().port_access_ns);
  return byte;
}

void EmulatedPc::FrameBufferWrite(double offset, double value) {
  BeginOperation();
  const std::optional<std::int32_t> where = RoundToInt32(offset);
  const std::optional<std::int16_t> byte = RoundToInt16(value);
  if (!where || *where < -32768 || *where > 65535 || !byte || *byte < 0 || *byte > 255) {
    Fail(kErrorOverflow);
  }
  const auto folded = static_cast<std::uint16_t>(*where < 0 ? 65536 + *where : *where);
  const auto stored = static_cast<std::uint8_t>(*byte);
  Notify([&](OperationObserver& o, std::uint64_t t) { o.FrameBufferWritten(t, folded, stored); });
  video_.graphics()[folded] = stored;
  clock_.Advance(clock_.costs().frame_buffer_store_ns);
}

Text EmulatedPc::KeyPoll() {
  BeginOperation();
  ++key_polls_;
  keys_.DeliverKeys(keyboard_, {KeyRead::Poll, clock_.now_ns(), key_polls_});
  Text key_text;
  if (const std::optional<BiosKey> key = keyboard_.Take()) {
    Notify([&](OperationObserver& o, std::uint64_t t) { o.KeyTaken(t, *key); });
    key_text.push_back(static_cast<char>(key->character));
    if (key->character == 0) {
      key_text.push_back(static_cast<char>(key->scan));
    }
  }
  Notify([&](OperationObserver& o, std::uint64_t t) { o.KeyPolled(t, key_polls_, key_text); });
  clock_.Advance(clock_.costs().key_poll_ns);
  return key_text;
}

Text EmulatedPc::KeyWait() {
  BeginOperation();
  const Frame screen = Screen(next_frame_ - 1, clock_.now_ns());
  for (FrameObserver* observer : frame_observers_) {
    observer->KeyWaitBegan(screen);
  }
  keys_.DeliverKeys(keyboard_, {KeyRead::Wait, clock_.now_ns(), key_polls_});
  while (keyboard_.empty()) {
    // The PC idles frame by frame, never past a frame it has not shown: however far ahead the
    // next key is, the clock stands at the sound and pictures made so far when the power goes.
    clock_.AdvanceTo(std::min(keys_.IdleUntil(clock_.now_ns()), next_frame_ns_));
    CheckPower();
    ShowFramesDue();
    keys_.DeliverKeys(keyboard_, {KeyRead::Wait, clock_.now_ns(), key_polls_});
  }
  const BiosKey key = *keyboard_.Take();
  Notify([&](OperationObserver& o, std::uint64_t t) { o.KeyTaken(t, key); });
  const std::uint8_t character = key.character;  // an extended key gives 0
  Notify([&](OperationObserver& o, std::uint64_t t) { o.KeyWaited(t, character); });
  return Text(1, static_cast<char>(character));
}

void EmulatedPc::ConsolePrint(const Text& text) {
  BeginOperation();
  Notify([&](OperationObserver& o, std::uint64_t t) { o.ConsolePrinted(t, text); });
  console_.Print(text);
}

void EmulatedPc::ConsoleNewLine() {
  BeginOperation();
  Notify([](OperationObserver& o, std::uint64_t t) { o.ConsoleNewLine(t); });
  console_.NewLine();
}

void EmulatedPc::RequestMode(std::uint8_t mode) {
  if (mode != mode_record_.current) {
    video_.SetMode(mode);
  }
  mode_record_.current = mode;
}

void EmulatedPc::SetTextMode() {
  BeginOperation();
  if (!config_.colour_adapter) {
    Fail(kErrorIllegalRequest);
  }
  RequestMode(kModeEga640x350);
  // 80x25 text with the colour burst off; 80 columns because the mode before was 80 wide.
  RequestMode(kModeText80Grey);
}

void EmulatedPc::HideKeyLine() {
  BeginOperation();
  Notify([](OperationObserver& o, std::uint64_t t) { o.KeyLineHidden(t); });
  // Nothing shows function-key labels on this PC, so row 24 has nothing to blank.
}

void EmulatedPc::RunCommand(const Text& command) {
  BeginOperation();
  Notify([&](OperationObserver& o, std::uint64_t t) { o.CommandRun(t, command); });
  if (const std::optional<int> error = dos_.RunCommand(command)) {
    Fail(*error);
  }
}

double EmulatedPc::RandomUnit() {
  BeginOperation();
  const double value = random_.Next();
  Notify([&](OperationObserver& o, std::uint64_t t) { o.RandomDrawn(t, value); });
  return value;
}

void EmulatedPc::CpuDelay(int passes) {
  CheckPower();
  clock_.Advance(clock_.costs().settle_pass_ns * static_cast<std::uint64_t>(passes));
}

void EmulatedPc::EndProgram() {
  BeginOperation();
  Finish(kExitNormal);
}

void EmulatedPc::ErrorStop(int number) {
  BeginOperation();
  Fail(number);
}

void EmulatedPc::Fail(int number) {
  Notify([number](OperationObserver& o, std::uint64_t t) { o.ErrorStopped(t, number); });
  TextCursor& cursor = video_.cursor();
  cursor.attribute = kLightGreyOnBlack;
  console_.NewLine();
  error_line_ = "Error" + SignedNumber(static_cast<std::uint64_t>(std::abs(number)), number < 0) +
                " at pgm-ctr:" + SignedNumber(operations_, false);
  console_.Print(error_line_);
  Finish(kExitErrorStop);
}

void EmulatedPc::Finish(int exit_status) {
  // The hardware cursor already stands where the console's is; the shape goes back to the one
  // the program started with.
  video_.cursor().visible = start_cursor_visible_;
  final_text_screen_ = video_.text();
  if (mode_record_.current != mode_record_.start) {
    video_.SetMode(mode_record_.start);
    mode_record_.current = mode_record_.start;
  }
  Notify([exit_status](OperationObserver& o, std::uint64_t t) { o.ProgramEnded(t, exit_status); });
  DeliverAudio();
  throw ProgramEnded{exit_status};
}

}  // namespace machine

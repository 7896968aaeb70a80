// The emulated PC: the machine interface made of small devices on one virtual clock.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "machine/command_interpreter.h"
#include "machine/console.h"
#include "machine/dos.h"
#include "machine/fm_chip.h"
#include "machine/frame.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/operation_observer.h"
#include "machine/port_bus.h"
#include "machine/random_source.h"
#include "machine/video.h"
#include "machine/virtual_clock.h"

namespace machine {

struct PcConfig {
  CostTable costs;
  const OplCoreType* opl = &DefaultOplCore();
  DosConfig dos;
  // An EGA- or VGA-class adapter with a colour display; without one, mode 0x10 cannot be set.
  bool colour_adapter = true;
};

// Thrown from the next machine operation after the host has switched the PC off.
struct PoweredOff {};

class EmulatedPc final : public Machine {
 public:
  // Keys come from `keys`; after every frame the PC waits for `pacer`, if there is one.
  EmulatedPc(PcConfig config, KeySource& keys, Pacer* pacer = nullptr);

  void AddObserver(OperationObserver& observer) { observers_.push_back(&observer); }
  void AddFrameObserver(FrameObserver& observer) { frame_observers_.push_back(&observer); }
  void AddFmWriteObserver(FmWriteObserver& observer) { fm_chip_.AddWriteObserver(observer); }
  void AddAudioObserver(AudioObserver& observer) { fm_chip_.AddAudioObserver(observer); }
  // Hands on the chip's audio up to now; the end of a run calls it, however the run ended.
  void DeliverAudio() { fm_chip_.DeliverAudio(clock_.now_ns()); }
  // Safe to call from a signal handler or another thread: the program stops at its next
  // machine operation.
  void SwitchOff() { switched_off_.store(true, std::memory_order_relaxed); }

  void PortWrite(std::uint16_t port, double value) override;
  std::uint8_t PortRead(std::uint16_t port) override;
  void FrameBufferWrite(double offset, double value) override;
  Text KeyPoll() override;
  Text KeyWait() override;
  void ConsolePrint(const Text& text) override;
  void ConsoleNewLine() override;
  void SetTextMode() override;
  void HideKeyLine() override;
  void RunCommand(const Text& command) override;
  double RandomUnit() override;
  [[noreturn]] void EndProgram() override;
  [[noreturn]] void ErrorStop(int number) override;
  void CpuDelay(int passes) override;

  const VirtualClock& clock() const { return clock_; }
  const Video& video() const { return video_; }
  const FmChip& fm_chip() const { return fm_chip_; }
  // The program's key polls so far: during the main loop, the number of the current pass.
  std::uint64_t key_polls() const { return key_polls_; }
  // The text screen as it stood when the program ended, before the start mode came back.
  const TextScreen& final_text_screen() const { return final_text_screen_; }
  // The error line of an error stop, as the console got it; empty otherwise.
  const std::string& error_line() const { return error_line_; }

 private:
  // The display-mode record: the mode at program start and the mode last set by this layer.
  struct ModeRecord {
    std::uint8_t start;
    std::uint8_t current;
  };

  // Every operation starts here: it stops a switched-off PC and counts the call, which is the
  // number that locates a failing step in the error line.
  void BeginOperation();
  void CheckPower() const;
  // Shows every frame whose active display has begun by now.
  void ShowFramesDue();
  void ShowFrames();
  Frame Screen(std::uint64_t number, std::uint64_t time_ns) const;
  [[noreturn]] void Fail(int number);
  [[noreturn]] void Finish(int exit_status);
  // A mode set requested through the record; a request for the current mode is skipped.
  void RequestMode(std::uint8_t mode);

  template <typename Event>
  void Notify(Event event) {
    for (OperationObserver* observer : observers_) {
      event(*observer, clock_.now_ns());
    }
  }

  PcConfig config_;
  KeySource& keys_;
  Pacer* pacer_;
  VirtualClock clock_;
  PortBus ports_;
  FmChip fm_chip_;
  Video video_;
  Console console_;
  Keyboard keyboard_;
  CommandInterpreter interpreter_;
  Dos dos_;
  RandomSource random_;
  ModeRecord mode_record_;
  bool start_cursor_visible_;
  std::vector<OperationObserver*> observers_;
  std::vector<FrameObserver*> frame_observers_;
  std::uint64_t next_frame_ = 0;
  std::uint64_t next_frame_ns_ = 0;
  std::atomic<bool> switched_off_ = false;
  std::uint64_t operations_ = 0;
  std::uint64_t key_polls_ = 0;
  TextScreen final_text_screen_{};
  std::string error_line_;
};

}  // namespace machine

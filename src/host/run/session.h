// One run of the program on the emulated PC, whatever front end drives it: the PC built from
// the plan, the recordings attached, the program run to its end however it ends, the
// recordings completed.
//
// The front end gives the keys and, if it plays in real time, the pacing hook that the PC calls
// after every frame.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "host/platform/byte_sink.h"
#include "host/platform/signals.h"
#include "host/recorders/recorder.h"
#include "host/recorders/recordings.h"
#include "host/run/exit_status.h"
#include "host/run/run_plan.h"
#include "host/sound/audio_stream.h"
#include "machine/emulated_pc.h"

namespace host {

class Session final : public RunTaps, public PowerSwitch {
 public:
  Session(const RunPlan& plan, machine::KeySource& keys, machine::Pacer* pacer, SinkOpener open);

  machine::EmulatedPc& pc() { return *pc_; }

  void Listen(machine::OperationObserver& observer) override { pc_->AddObserver(observer); }
  void Listen(machine::FrameObserver& observer) override { pc_->AddFrameObserver(observer); }
  void Listen(machine::FmWriteObserver& observer) override { pc_->AddFmWriteObserver(observer); }
  // The run's one audio stream starts with its first listener.
  void Listen(HostAudioSink& sink) override;
  // What a recorder that starts at start_ns and listens through `taps` is made with.
  RecorderContext ContextFor(RunTaps& taps, std::uint64_t start_ns);
  // The front end that answers key waits by itself says how the recorders can tell.
  void AnswersWaits(std::function<bool()> answered_by_run) {
    wait_answered_by_run_ = std::move(answered_by_run);
  }

  // Safe from a signal handler or another thread: the program stops at its next machine
  // operation, and the run ends with this status.
  void SwitchOff(int exit_status) override;

  // Runs the program to its end; gives the process's exit status so far.
  int Run();
  // Whether the program ended by itself (through EndProgram or its error stop).
  bool program_ended() const { return program_ended_; }
  // Completes every recording; gives the final exit status. A run that ran out of memory
  // completes what it can and throws std::bad_alloc again.
  int Finish(int status);

 private:
  SinkOpener open_;
  Tags tags_;
  std::uint32_t rate_;
  int scale_;
  bool inspector_;
  std::function<bool()> wait_answered_by_run_ = [] { return false; };
  std::unique_ptr<machine::EmulatedPc> pc_;
  std::unique_ptr<AudioStream> stream_;
  std::optional<Recordings> recordings_;
  std::atomic<int> switch_off_status_ = kExitOk;
  bool program_ended_ = false;
  bool out_of_memory_ = false;
};

}  // namespace host

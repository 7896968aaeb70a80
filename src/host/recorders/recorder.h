// A recorder: an output of a run (a sound file, a register log, the trace, pictures), fed by
// the run as it goes on and completed however it ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/platform/byte_sink.h"
#include "host/recorders/tags.h"
#include "host/sound/audio_stream.h"
#include "machine/emulated_pc.h"

namespace host {

// What a recorder can listen to while the run goes on.
class RunTaps {
 public:
  virtual ~RunTaps() = default;
  virtual void Listen(machine::OperationObserver& observer) = 0;
  virtual void Listen(machine::FrameObserver& observer) = 0;
  virtual void Listen(machine::FmWriteObserver& observer) = 0;
  // The run's sound at the host rate.
  virtual void Listen(HostAudioSink& sink) = 0;
};

// What a recorder is made with.
struct RecorderContext {
  RunTaps& taps;
  const SinkOpener& open;
  const machine::EmulatedPc& pc;
  std::uint32_t rate;      // the host audio rate
  int scale;               // the picture files' canvas: scale x 320x240
  bool inspector;          // the picture files show the inspector's panel beside the canvas
  const Tags& tags;        // what the files say about themselves
  std::uint64_t start_ns;  // when it begins: 0 at power-on, later for a hotkey's recording
  // Whether the key of the key wait just read was typed by the run itself, not by a person or
  // a key script: a headless run's Enter that answers the final wait.
  const std::function<bool()>& wait_answered_by_run;
};

class Recorder {
 public:
  virtual ~Recorder() = default;
  // The run ended at end_ns and its sound has been handed on: completes the recording. Gives
  // what went wrong as one line ("cannot write a.wav: No space left on device"), or nothing.
  virtual std::optional<std::string> Finish(std::uint64_t end_ns) = 0;
};

// Commits a recorder's file: the line for one that could not be written, or nothing.
std::optional<std::string> CommitFile(ByteSink& sink, const std::filesystem::path& path);

}  // namespace host

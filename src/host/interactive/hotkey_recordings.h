// The hotkey recordings of an interactive run (the window's Ctrl+F6 and Ctrl+F7, the page's):
// an audio recording or a VGM capture started and stopped while the run goes on, each made by
// the outputs table's own recorder to a name that the front end gives. The requests may come
// from another thread; they are carried out on the PC's, at the start of a frame.
//
// Such a recording starts and stops while the run goes on, so it listens through this object,
// which forwards what it hears while the recording runs: register writes and sound, all that
// the audio and VGM recorders listen to.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "host/recorders/outputs.h"
#include "host/run/session.h"

namespace host {

// The file a new recording goes to, by the output's usual extension (with its dot).
using RecordingName = std::function<std::filesystem::path(std::string_view extension)>;

// One output that a hotkey toggles, and what it says when it starts.
struct HotkeyOutput {
  OutputKind kind;            // its row of the outputs table
  std::string_view starting;  // "recording the sound to"
};

// The outputs that the front ends' hotkeys toggle.
inline constexpr HotkeyOutput kHotkeyOutputs[] = {
    {OutputKind::Audio, "recording the sound to"},
    {OutputKind::Vgm, "capturing the register writes to"},
};

class HotkeyRecordings final : public machine::FrameObserver,
                               public machine::FmWriteObserver,
                               public HostAudioSink {
 public:
  HotkeyRecordings(Session& session, RecordingName name_for);

  // From the window's thread: starts or stops the recording of that output.
  void Toggle(OutputKind kind);

  void FrameStarted(const machine::Frame& frame) override;
  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  void HostAudio(std::span<const std::int16_t> samples) override;
  // The run is over: whatever records is completed.
  void Finish(std::uint64_t end_ns);

 private:
  struct Toggled final : RunTaps {
    Toggled(const OutputType& type, std::string_view starting) : type(type), starting(starting) {}
    void Listen(machine::OperationObserver&) override {}
    void Listen(machine::FrameObserver&) override {}
    void Listen(machine::FmWriteObserver& observer) override { writes = &observer; }
    void Listen(HostAudioSink& sink) override { sound = &sink; }
    void Stop(std::uint64_t end_ns);

    const OutputType& type;
    std::string_view starting;
    std::atomic<bool> requested = false;
    std::unique_ptr<Recorder> recorder;
    std::filesystem::path path;
    machine::FmWriteObserver* writes = nullptr;
    HostAudioSink* sound = nullptr;
  };

  Session& session_;
  RecordingName name_for_;
  std::vector<std::unique_ptr<Toggled>> toggled_;
};

}  // namespace host

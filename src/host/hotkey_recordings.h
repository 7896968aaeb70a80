// The window's hotkey recordings: Ctrl+F6 starts and stops an audio recording, Ctrl+F7 a VGM
// capture, each to the next free fmnoise-NNNN name in the current folder. The requests come from
// the window's thread and are carried out on the PC's, at the start of a frame.
//
// A VGM capture that begins mid-run first writes the chip's every register as it stands, so that
// it plays from the same state.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>

#include "host/audio_file_recorder.h"
#include "host/audio_stream.h"
#include "host/vgm_writer.h"
#include "machine/emulated_pc.h"

namespace host {

// A name in the current folder, numbered past what exists there: fmnoise-0000.png, ...
std::filesystem::path NextFreeName(std::string_view extension);

class HotkeyRecordings final : public machine::FrameObserver,
                               public machine::FmWriteObserver,
                               public HostAudioSink {
 public:
  HotkeyRecordings(machine::EmulatedPc& pc, std::uint32_t rate) : pc_(pc), rate_(rate) {}

  // From the window's thread.
  void ToggleAudio() { audio_requested_ = true; }
  void ToggleVgm() { vgm_requested_ = true; }

  void FrameStarted(const machine::Frame& frame) override;
  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  void HostAudio(std::span<const std::int16_t> samples) override;
  // The run is over: whatever records is completed.
  void Finish(std::uint64_t end_ns);

 private:
  void StopAudio();
  void StopVgm(std::uint64_t end_ns);

  machine::EmulatedPc& pc_;
  std::uint32_t rate_;
  std::atomic<bool> audio_requested_ = false;
  std::atomic<bool> vgm_requested_ = false;
  std::unique_ptr<AudioFileRecorder> audio_;
  std::filesystem::path audio_path_;
  std::unique_ptr<VgmWriter> vgm_;
  std::filesystem::path vgm_path_;
};

}  // namespace host

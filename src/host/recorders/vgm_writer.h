// --vgm FILE: every register write of the run, in order, as a VGM 1.51 file for a YM3812.
//
// VGM counts time in samples of 44100 Hz. A write is placed at the sample its virtual time falls
// in, counted from the capture's start, so the file keeps the write timing to 22.7 us without
// drift. A capture that starts mid-run first writes the chip's every register as it stands, so
// that it plays from the same state.
//
//   0x00 "Vgm "   0x04 end-of-file offset   0x08 version 1.51   0x14 GD3 offset
//   0x18 total samples   0x34 data offset   0x50 YM3812 clock   0x80 data: commands
//   0x5A rr vv (YM3812 write), 0x61 nnnn / 0x62 / 0x63 / 0x7n (waits), 0x66 (end), then GD3
//
// Source: the VGM format's own document, vgm.txt, as the VGM project keeps it (vgmrips.net,
// its wiki's page on the format), at version 1.51: the header fields above, the YM3812 clock at
// 0x50 and command 0x5A; the GD3 tag 1.00 from the same project's gd3.txt. Documented.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/platform/byte_sink.h"
#include "host/recorders/recorder.h"
#include "host/recorders/tags.h"
#include "machine/fm_chip.h"

namespace host {

inline constexpr std::uint64_t kVgmSampleRate = 44'100;

class VgmWriter final : public Recorder, public machine::FmWriteObserver {
 public:
  // A capture that begins at start_ns (0: power-on) counts its time from there and first writes
  // `registers`, the chip's state then (none at power-on, when every register is 0).
  VgmWriter(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink, Tags tags,
            std::uint64_t start_ns, std::span<const std::uint8_t> registers);

  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  // The run ended at end_ns: waits up to it, the end command, the GD3 tag, the header's sizes.
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  void WaitUntil(std::uint64_t sample);
  void FlushWhenFull();

  std::filesystem::path path_;
  std::unique_ptr<ByteSink> file_;
  Tags tags_;
  std::uint64_t start_ns_;
  std::string buffer_;
  std::uint64_t samples_ = 0;  // samples of time written so far
};

}  // namespace host

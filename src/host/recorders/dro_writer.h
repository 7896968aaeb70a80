// --dro FILE: the run's register writes as a DOSBox raw OPL 2.0 file for an OPL2.
//
// DRO counts time in whole milliseconds, and this program rewrites voice 0's frequency every
// 266 us: most of a pass's writes fall into the same millisecond, so a DRO plays them in bursts
// and sounds different. It is here for players that know only DRO; VGM keeps every write at
// its time and is the format to keep.
//
// Its code map holds at most 127 register numbers, while the program writes all 256; only the
// 123 registers that exist on a YM3812 are kept (a write to any other changes nothing on a real
// chip).
//
//   0 "DBRAWOPL"  8 version 2.0  12 pairs  16 length in ms  20 hardware 0 (OPL2)  21 format 0
//   22 compression 0  23 short delay code  24 long delay code  25 code map length  26 code map
//   then pairs (code, value): a register code and its byte, or a delay code and its count
//
// Source: the format has no document of its own; it is what DOSBox writes (its OPL capture,
// src/hardware/adlib.cpp, the version 2.0 header "DBRAWOPL" 2 0) and what AdPlug's reader of it
// (dro2.cpp) takes. The layout above is read from those two; the meaning of hardware type 0
// (OPL2) and of format 0 (interleaved pairs) is assumed from them as no document states it.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/byte_sink.h"
#include "host/recorders/recorder.h"
#include "machine/fm_chip.h"

namespace host {

class DroWriter final : public Recorder, public machine::FmWriteObserver {
 public:
  DroWriter(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink);

  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  // The run ended at end_ns: the delay up to it and the header's sizes.
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

  // The registers of a YM3812, in ascending order: the DRO code map.
  static const std::vector<std::uint8_t>& ChipRegisters();

 private:
  void DelayUntil(std::uint64_t ms);
  void Pair(std::uint8_t code, std::uint8_t value);

  std::filesystem::path path_;
  std::unique_ptr<ByteSink> file_;
  std::array<int, 256> code_of_{};  // register -> code, -1 for none
  std::string buffer_;
  std::uint64_t pairs_ = 0;
  std::uint64_t ms_ = 0;  // milliseconds of time written so far
};

}  // namespace host

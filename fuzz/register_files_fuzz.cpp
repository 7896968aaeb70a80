// libFuzzer: a stream of register writes at increasing times, written as VGM and as DRO and
// read back with the test suite's readers, comes back as it went in: every write in order at
// its 44100 Hz sample (VGM) or its millisecond (DRO, the YM3812's registers only), and the
// files' lengths equal to the run's.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/platform/file_sink.h"
#include "host/recorders/dro_writer.h"
#include "host/recorders/vgm_writer.h"
#include "register_file_readers.h"

namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto folder = std::filesystem::temp_directory_path();
  const auto vgm_path = folder / ("fuzz-" + std::to_string(::getpid()) + ".vgm");
  const auto dro_path = folder / ("fuzz-" + std::to_string(::getpid()) + ".dro");
  host::VgmWriter vgm(vgm_path, host::OpenFileSink(vgm_path), {.software = "fuzz"}, 0, {});
  host::DroWriter dro(dro_path, host::OpenFileSink(dro_path));
  std::vector<testing_support::TimedWrite> vgm_expected;
  std::vector<testing_support::TimedWrite> dro_expected;
  const auto& chip_registers = host::DroWriter::ChipRegisters();
  std::uint64_t time_ns = 0;
  // Each write: a gap (two bytes, scaled up to about 17 s), a register, a value.
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    const std::uint64_t gap = (static_cast<std::uint64_t>(data[at]) << 8 | data[at + 1]) *
                              (data[at] & 0x80 ? 262'144 : 263);
    time_ns += gap;
    const std::uint8_t reg = data[at + 2];
    const std::uint8_t value = data[at + 3];
    vgm.RegisterWritten(time_ns, reg, value);
    dro.RegisterWritten(time_ns, reg, value);
    vgm_expected.push_back({machine::SampleAt(time_ns, host::kVgmSampleRate), reg, value});
    if (std::find(chip_registers.begin(), chip_registers.end(), reg) != chip_registers.end()) {
      dro_expected.push_back({time_ns / 1'000'000, reg, value});
    }
  }
  const std::uint64_t end_ns = time_ns + 1'000'000;
  if (vgm.Finish(end_ns) || dro.Finish(end_ns)) {
    __builtin_trap();
  }
  const auto vgm_file = testing_support::ReadVgm(Read(vgm_path));
  const auto dro_file = testing_support::ReadDro(Read(dro_path));
  std::filesystem::remove(vgm_path);
  std::filesystem::remove(dro_path);
  if (!vgm_file || vgm_file->writes != vgm_expected ||
      vgm_file->total_samples != machine::SampleAt(end_ns, host::kVgmSampleRate) ||
      vgm_file->samples_waited != vgm_file->total_samples) {
    __builtin_trap();
  }
  if (!dro_file || dro_file->writes != dro_expected || dro_file->length_ms != end_ns / 1'000'000 ||
      dro_file->ms_waited != dro_file->length_ms) {
    __builtin_trap();
  }
  return 0;
}

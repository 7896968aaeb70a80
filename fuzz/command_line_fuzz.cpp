// libFuzzer: any argument vector either becomes a plan of the run for a front end, or is
// answered with an exit status and its text, never anything else: no crash, no exception, a
// refusal of one line. The arguments are the input split at its NUL bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/command_line/command_line.h"

namespace {

constexpr std::size_t kMostArguments = 64;

// --frames makes its folder: in a scratch folder of the fuzzer's own, and no display to probe.
const bool kScratch = [] {
  const auto folder = std::filesystem::temp_directory_path() / "fmnoise-fuzz-command-line";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() <= kMostArguments; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const host::CommandLine line = host::ReadCommandLine(args);
  if (line.exit_status) {
    const int status = *line.exit_status;
    if ((status != 0 && status != 1 && status != 2) || line.message.empty()) {
      __builtin_trap();
    }
  } else if (line.front_end == nullptr || !(line.plan.speed >= 0.001 && line.plan.speed <= 1000) ||
             line.plan.outputs.size() > args.size()) {
    __builtin_trap();
  }
  return 0;
}

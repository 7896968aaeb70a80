#include "host/command_line/command_line.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "host/platform/child_process.h"
#include "host/run/exit_status.h"
#include "host/run/version.h"
#include "machine/moment.h"
#include "machine/opl_core.h"

namespace host {
namespace {

constexpr int kLargestScale = 16;
constexpr std::uint32_t kLowestRate = 8'000;
constexpr std::uint32_t kHighestRate = 192'000;

// A command line that cannot be run: the one line that says why, and the exit status.
struct Refusal {
  std::string line;
  int status = kExitUsage;
};

// What the options took, as written.
struct Options {
  std::map<std::string_view, int> front_ends;  // option -> times given
  bool fullscreen = false;
  bool mute = false;
  bool inspector = false;
  std::string seconds;
  std::string passes;
  std::string keys;
  std::string speed;
  std::string opl;
  std::string rate;
  std::string scale;
  std::map<std::string_view, std::vector<std::string>> outputs;  // option -> names
};

std::string JoinNames(const auto& rows, std::string_view separator) {
  std::string joined;
  for (const auto& row : rows) {
    joined += (joined.empty() ? "" : std::string(separator)) + std::string(row);
  }
  return joined;
}

template <typename Number>
Number ParseNumber(std::string_view option, const std::string& text, Number lowest, Number highest,
                   std::string_view what) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value >= lowest) ||
      !(value <= highest)) {
    throw Refusal{fmt::format("{} {}: {}", option, text, what)};
  }
  return value;
}

machine::Moment ParseSeconds(const std::string& text) {
  // A bare number is seconds; the key script's "2.5s" and "300ms" are understood too.
  std::optional<std::uint64_t> ns = machine::ParseDecimalNs(text, machine::kNsPerSecond);
  if (!ns && !text.starts_with('p') && !text.starts_with('P')) {
    try {
      ns = machine::ParseMoment(text).at;
    } catch (const machine::MomentError&) {
    }
  }
  if (!ns) {
    throw Refusal{fmt::format("--seconds {}: not a time in seconds (30, 2.5, 300ms)", text)};
  }
  return machine::Moment::Time(*ns);
}

KeyScript ParseKeys(const std::string& text) {
  std::string script = text;
  if (text.starts_with('@')) {
    const std::string path = text.substr(1);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    if (!file || !(contents << file.rdbuf())) {
      throw Refusal{fmt::format("--keys @{}: cannot read the key script file", path)};
    }
    script = contents.str();
  }
  try {
    return ParseKeyScript(script);
  } catch (const KeyScriptError& e) {
    throw Refusal{fmt::format("--keys: {}", e.what())};
  }
}

const machine::OplCoreType* ParseOpl(const std::string& text) {
  if (const machine::OplCoreType* core = machine::OplCoreByName(text)) {
    return core;
  }
  std::vector<std::string_view> names;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    names.push_back(type.name);
  }
  throw Refusal{fmt::format("--opl {}: not an emulator core ({})", text, JoinNames(names, ", "))};
}

// A file that an output will write: its folder must exist.
std::filesystem::path OutputFile(std::string_view option, const std::string& text,
                                 const std::string& name) {
  const std::filesystem::path path(name);
  if (path.filename().empty()) {
    throw Refusal{fmt::format("{} {}: names a folder, not a file", option, text)};
  }
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw Refusal{
        fmt::format("{} {}: the folder {} does not exist", option, text, folder.string())};
  }
  return path;
}

OutputRequest ParseOutput(const OutputType& type, const std::string& text) {
  OutputRequest request{&type, text, std::nullopt};
  if (type.target == OutputType::Target::Folder) {
    return request;
  }
  std::string name = text;
  if (type.target == OutputType::Target::FileAtMoment) {
    if (const std::size_t at = text.rfind('@'); at != std::string::npos) {
      name = text.substr(0, at);
      try {
        request.when = machine::ParseMoment(text.substr(at + 1));
      } catch (const machine::MomentError& e) {
        throw Refusal{fmt::format("{} {}: {}", type.option, text, e.what())};
      }
    }
  }
  request.path = OutputFile(type.option, text, name);
  if (type.extension_chooses_format && !type.KnowsExtension(request.path)) {
    std::vector<std::string_view> extensions = type.extensions;
    const std::string_view last = extensions.back();
    extensions.pop_back();
    throw Refusal{fmt::format("{} {}: the name must end in {} or {}", type.option, text,
                              JoinNames(extensions, ", "), last)};
  }
  return request;
}

// Two outputs may not write one file; a device such as /dev/null takes any number.
void RefuseSharedFiles(const std::vector<OutputRequest>& outputs) {
  std::vector<std::pair<const OutputRequest*, std::filesystem::path>> files;
  for (const OutputRequest& output : outputs) {
    if (output.type->target == OutputType::Target::Folder) {
      continue;
    }
    std::error_code error;
    if (std::filesystem::exists(output.path, error) &&
        !std::filesystem::is_regular_file(output.path, error)) {
      continue;
    }
    const std::filesystem::path file =
        std::filesystem::weakly_canonical(std::filesystem::absolute(output.path, error), error);
    for (const auto& [other, other_file] : files) {
      if (other_file == file) {
        throw Refusal{fmt::format("{} {}: the same file as {}", output.type->option,
                                  output.path.string(), other->type->option)};
      }
    }
    files.emplace_back(&output, file);
  }
}

void MakeFolder(const OutputRequest& output) {
  std::error_code error;
  if (!std::filesystem::is_directory(output.path, error) &&
      !std::filesystem::create_directory(output.path, error)) {
    throw Refusal{fmt::format("{} {}: the folder cannot be made: {}", output.type->option,
                              output.path.string(), error.message())};
  }
}

const FrontEnd& ChooseFrontEnd(const Options& options, const RunPlan& plan) {
  const FrontEnd* chosen = nullptr;
  int choices = 0;
  for (const FrontEnd& front_end : FrontEnds()) {
    if (options.front_ends.at(front_end.option) > 0) {
      chosen = &front_end;
      ++choices;
    }
  }
  if (choices > 1) {
    std::vector<std::string_view> names;
    for (const FrontEnd& front_end : FrontEnds()) {
      names.push_back(front_end.option);
    }
    const std::string_view last = names.back();
    names.pop_back();
    throw Refusal{fmt::format("{} and {}: choose one front end", JoinNames(names, ", "), last)};
  }
  for (const FrontEnd& front_end : FrontEnds()) {
    if (chosen == nullptr && front_end.available()) {
      chosen = &front_end;
    }
  }
  if (!chosen->scripted && !plan.keys.keys.empty()) {
    throw Refusal{"--keys: a key script drives headless runs (add --headless)"};
  }
  return *chosen;
}

RunPlan PlanOf(const Options& options) {
  RunPlan plan;
  if (!options.keys.empty()) {
    plan.keys = ParseKeys(options.keys);
  }
  if (!options.seconds.empty()) {
    plan.stops.push_back(ParseSeconds(options.seconds));
  }
  if (!options.passes.empty()) {
    plan.stops.push_back(machine::Moment::Pass(ParseNumber<std::uint64_t>(
        "--passes", options.passes, 1, std::numeric_limits<std::uint64_t>::max(),
        "not a pass number of 1 or more")));
  }
  if (!options.speed.empty()) {
    plan.speed =
        ParseNumber<double>("--speed", options.speed, std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(), "not a number greater than 0");
  }
  if (!options.opl.empty()) {
    plan.opl = ParseOpl(options.opl);
  }
  if (!options.rate.empty()) {
    plan.rate = ParseNumber<std::uint32_t>(
        "--rate", options.rate, kLowestRate, kHighestRate,
        fmt::format("not a sample rate from {} to {} Hz", kLowestRate, kHighestRate));
  }
  if (!options.scale.empty()) {
    plan.scale = ParseNumber<int>("--scale", options.scale, 1, kLargestScale,
                                  fmt::format("not a whole number from 1 to {}", kLargestScale));
    plan.window_scale = plan.scale;
  }
  for (const OutputType& type : OutputTypes()) {
    for (const std::string& text : options.outputs.at(type.option)) {
      plan.outputs.push_back(ParseOutput(type, text));
    }
  }
  RefuseSharedFiles(plan.outputs);
  for (const OutputRequest& output : plan.outputs) {
    if (!output.type->needs_program.empty() && !ProgramOnPath(output.type->needs_program)) {
      throw Refusal{fmt::format("{} needs the {} program, which is not installed",
                                output.type->option, output.type->needs_program),
                    kExitFailure};
    }
  }
  plan.mute = options.mute;
  plan.inspector = options.inspector;
  plan.fullscreen = options.fullscreen;
  return plan;
}

std::string CoreList() {
  std::string list;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    list += fmt::format("\n  {:<8}{}", type.name, type.description);
  }
  return list;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CLI::App app{"A demonstration of the YM3812 (OPL2) FM chip on an emulated PC.", "fmnoise"};
  Options options;
  for (const FrontEnd& front_end : FrontEnds()) {
    app.add_flag(std::string(front_end.option), options.front_ends[front_end.option],
                 std::string(front_end.description));
  }
  app.add_flag("--fullscreen", options.fullscreen, "Start the window full screen");
  app.add_option("--seconds", options.seconds, "Press Esc at this virtual time (seconds)")
      ->type_name("SECONDS");
  app.add_option("--passes", options.passes, "Press Esc before this main-loop pass reads its key")
      ->type_name("N");
  app.add_option("--keys", options.keys, "Key script WHEN:KEY,... (p12:K,2.5s:Enter) or @FILE")
      ->type_name("SCRIPT");
  app.add_option("--speed", options.speed, "Run the emulated PC this many times faster (default 1)")
      ->type_name("X");
  std::vector<std::string_view> core_names;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    core_names.push_back(type.name);
  }
  app.add_option("--opl", options.opl,
                 fmt::format("FM emulator core: {} (default {})", JoinNames(core_names, ", "),
                             machine::DefaultOplCore().name))
      ->type_name("CORE");
  app.add_option("--rate", options.rate,
                 fmt::format("Host audio sample rate in Hz (default {})", kDefaultRate))
      ->type_name("HZ");
  app.add_flag("--mute", options.mute, "No sound from the audio device; recordings still work");
  for (const OutputType& type : OutputTypes()) {
    CLI::Option* option = app.add_option(std::string(type.option), options.outputs[type.option],
                                         std::string(type.records));
    option->type_name(std::string(type.placeholder()));
    if (type.target != OutputType::Target::FileAtMoment) {
      option->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    }
  }
  app.add_flag("--inspector", options.inspector,
               "Picture files show the FM chip's inspector panel beside the screen");
  app.add_option(
         "--scale", options.scale,
         fmt::format("Picture files on a canvas of N x 320x240 (default {})", kDefaultFileScale))
      ->type_name("N");
  app.set_version_flag("--version", std::string(kVersionText));
  app.footer("CORE is one of:" + CoreList());

  CommandLine line;
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out;
    std::ostringstream err;
    line.exit_status = app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    line.message = *line.exit_status == kExitOk ? out.str() : e.what();
    return line;
  }
  try {
    line.plan = PlanOf(options);
    line.front_end = &ChooseFrontEnd(options, line.plan);
    for (const OutputRequest& output : line.plan.outputs) {
      if (output.type->target == OutputType::Target::Folder) {
        MakeFolder(output);  // last: nothing fails after it
      }
    }
  } catch (const Refusal& refusal) {
    line.exit_status = refusal.status;
    line.message = refusal.line;
  }
  return line;
}

}  // namespace host

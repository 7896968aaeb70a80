#include "host/plan/run_options.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <vector>

#include "host/plan/key_script_syntax.h"
#include "host/plan/moment_syntax.h"
#include "host/platform/messages.h"
#include "host/platform/standard_output.h"
#include "machine/opl_core.h"
#include "machine/virtual_clock.h"

namespace host {
namespace {

constexpr int kLargestScale = 16;
constexpr std::uint32_t kLowestRate = 8'000;
constexpr std::uint32_t kHighestRate = 192'000;
// The speeds whose costs the virtual clock counts in whole nanoseconds, none of them 0 (the
// cheapest cost, 1 us for a port access, is 1 ns at the fastest), and whose runs of years fit
// its 64 bits at the slowest.
constexpr double kSlowestSpeed = 0.001;
constexpr double kFastestSpeed = 1000;
constexpr std::size_t kLargestKeyScript = 10 << 20;  // 10 MiB: far more keys than anyone types

// The sections of --help and of the manual page that hold no output.
constexpr std::string_view kTiming = "Timing and keys";
constexpr std::string_view kPc = "The emulated PC";
constexpr std::string_view kPictures = "Pictures";
constexpr std::string_view kInspector = "The chip inspector";

[[noreturn]] void Refuse(const RunOption& option, const std::string& value, std::string_view why) {
  throw PlanRefusal(fmt::format("{} {}: {}", option.name, Echoed(value), why));
}

// The number a whole text spells in decimal, or nothing.
template <typename Number>
std::optional<Number> NumberIn(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The web build's C++ library has no from_chars for doubles; strtod reads the same numbers once
// what it takes besides (leading blanks, a '+', hexadecimal) is refused.
template <>
std::optional<double> NumberIn<double>(const std::string& text) {
  if (text.empty() || text.find_first_of(" \t\n\v\f\r+xX") != std::string::npos) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) {
    return std::nullopt;
  }
  return value;
}

template <typename Number>
Number NumberOf(const RunOption& option, const std::string& text, Number lowest, Number highest,
                std::string_view what) {
  const std::optional<Number> value = NumberIn<Number>(text);
  if (!value || !(*value >= lowest) || !(*value <= highest)) {
    Refuse(option, text, what);
  }
  return *value;
}

void ApplySeconds(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  // A bare number is seconds; the key script's "2.5s" and "300ms" are understood too.
  std::optional<std::uint64_t> ns = ParseDecimalNs(text, machine::kNsPerSecond);
  if (!ns && !text.starts_with('p') && !text.starts_with('P')) {
    try {
      ns = ParseMoment(text).at;
    } catch (const MomentError&) {
    }
  }
  if (!ns) {
    Refuse(option, text, "not a time in seconds (30, 2.5, 300ms)");
  }
  builder.plan().stops.push_back(Moment::Time(*ns));
}

void ApplyPasses(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  builder.plan().stops.push_back(Moment::Pass(
      NumberOf<std::uint64_t>(option, text, 1, std::numeric_limits<std::uint64_t>::max(),
                              "not a pass number of 1 or more")));
}

// The text of a key script file, of at most kLargestKeyScript bytes.
std::string ReadKeyScriptFile(const std::string& path, const FileSystem& files) {
  FileSystem::Contents contents = files.Read(path, kLargestKeyScript);
  if (!contents.bytes) {
    throw PlanRefusal(fmt::format("--keys {}: cannot read the key script file{}{}",
                                  Echoed(fmt::format("@{}", path)),
                                  contents.why_not.empty() ? "" : ": ", contents.why_not));
  }
  if (contents.bytes->size() > kLargestKeyScript) {
    throw PlanRefusal(fmt::format("--keys {}: a key script holds at most {} MiB",
                                  Echoed(fmt::format("@{}", path)), kLargestKeyScript >> 20));
  }
  return std::move(*contents.bytes);
}

void ApplyKeys(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  const bool from_file = text.starts_with('@');
  try {
    builder.plan().keys = ParseKeyScript(
        from_file ? ReadKeyScriptFile(text.substr(1), builder.files()) : std::string_view(text));
  } catch (const KeyScriptError& e) {
    throw PlanRefusal(fmt::format("{}: {}", option.name, e.what()));
  }
  if (from_file) {
    builder.set_key_file(text.substr(1));
  }
}

void ApplySpeed(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  builder.plan().speed =
      NumberOf<double>(option, text, kSlowestSpeed, kFastestSpeed,
                       fmt::format("not a speed from {} to {}", kSlowestSpeed, kFastestSpeed));
}

std::vector<std::string_view> CoreNames() {
  std::vector<std::string_view> names;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    names.push_back(type.name);
  }
  return names;
}

// An emulator core, or a real chip behind a serial line.
void ApplyOpl(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  if (text.starts_with(kRealChipPrefix)) {
    if (text.size() == kRealChipPrefix.size()) {
      Refuse(option, text,
             fmt::format("name the chip's serial line ({}/dev/ttyACM0)", kRealChipPrefix));
    }
    builder.plan().real_chip = text.substr(kRealChipPrefix.size());
    return;
  }
  if (const machine::OplCoreType* core = machine::OplCoreByName(text)) {
    builder.plan().opl = core;
    return;
  }
  Refuse(option, text,
         fmt::format("not an emulator core ({}) or {}DEVICE", fmt::join(CoreNames(), ", "),
                     kRealChipPrefix));
}

void ApplyRate(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  builder.plan().rate = NumberOf<std::uint32_t>(
      option, text, kLowestRate, kHighestRate,
      fmt::format("not a sample rate from {} to {} Hz", kLowestRate, kHighestRate));
}

void ApplyScale(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  builder.plan().scale =
      NumberOf<int>(option, text, 1, kLargestScale,
                    fmt::format("not a whole number from 1 to {}", kLargestScale));
  builder.plan().window_scale = builder.plan().scale;
}

void ApplyFullscreen(const RunOption&, const std::string&, PlanBuilder& builder) {
  builder.plan().fullscreen = true;
}
void ApplyMute(const RunOption&, const std::string&, PlanBuilder& builder) {
  builder.plan().mute = true;
}
void ApplyVolume(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  builder.plan().volume = NumberOf<int>(option, text, 0, 100, "not a percentage from 0 to 100");
}
// The device's name is checked where the devices are known: the command line's.
void ApplyAudioDevice(const RunOption&, const std::string& text, PlanBuilder& builder) {
  builder.plan().audio_device = text;
}
void ApplyReducedMotion(const RunOption&, const std::string&, PlanBuilder& builder) {
  builder.plan().reduced_motion = true;
}
void ApplyQuiet(const RunOption&, const std::string&, PlanBuilder& builder) {
  builder.plan().quiet = true;
}
void ApplyInspector(const RunOption&, const std::string&, PlanBuilder& builder) {
  builder.plan().inspector = true;
}

// A file that an output will write: its folder must exist, and its name fit that folder's file
// system.
std::filesystem::path OutputFile(const RunOption& option, const std::string& text,
                                 const std::string& name, const FileSystem& files) {
  const std::filesystem::path path(name);
  if (path.filename().empty()) {
    Refuse(option, text, "names a folder, not a file");
  }
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  if (!files.IsFolder(folder)) {
    Refuse(option, text, fmt::format("the folder {} does not exist", Echoed(folder.string())));
  }
  if (const std::size_t longest = files.LongestFileName(folder);
      path.filename().string().size() > longest) {
    Refuse(option, text,
           fmt::format("the file name is longer than the {} bytes its folder takes", longest));
  }
  return path;
}

void ApplyOutput(const RunOption& option, const std::string& text, PlanBuilder& builder) {
  const OutputType& type = *option.output;
  OutputRequest request{&type, text, std::nullopt};
  if (text == kStandardOutputName) {
    if (!type.streams) {
      std::vector<std::string_view> streaming;
      for (const OutputType& other : OutputTypes()) {
        if (other.streams) {
          streaming.push_back(other.option);
        }
      }
      throw PlanRefusal(fmt::format("{} -: only {} write to standard output", type.option,
                                    ListNames(streaming, "and")));
    }
    builder.plan().outputs.push_back(request);
    return;
  }
  if (type.target == OutputType::Target::Folder) {
    builder.plan().outputs.push_back(request);
    return;
  }
  std::string name = text;
  if (type.target == OutputType::Target::FileAtMoment) {
    if (const std::size_t at = text.rfind('@'); at != std::string::npos) {
      name = text.substr(0, at);
      try {
        request.when = ParseMoment(text.substr(at + 1));
      } catch (const MomentError& e) {
        Refuse(option, text, fmt::format("'{}' {}", Quoted(text.substr(at + 1)), e.what()));
      }
    }
  }
  request.path = OutputFile(option, text, name, builder.files());
  if (type.extension_chooses_format && !type.KnowsExtension(request.path)) {
    Refuse(option, text, fmt::format("the name must end in {}", ListNames(type.extensions, "or")));
  }
  builder.plan().outputs.push_back(request);
}

std::vector<RunOption> MakeRunOptions() {
  using Shape = RunOption::Shape;
  using Names = RunOption::Names;
  std::vector<RunOption> options = {
      {.name = "--fullscreen",
       .shape = Shape::Flag,
       .section = kFrontEndsSection,
       .help = "Start the window full screen",
       .apply = ApplyFullscreen},
      {.name = "--mute",
       .shape = Shape::Flag,
       .section = kFrontEndsSection,
       .help = "No sound from the audio device; recordings still work",
       .apply = ApplyMute},
      {.name = "--volume",
       .shape = Shape::Value,
       .placeholder = "PERCENT",
       .section = kFrontEndsSection,
       .help = "Play the sound at this volume, 0 to 100 (default 100); recordings keep theirs",
       .apply = ApplyVolume},
      {.name = "--audio-device",
       .shape = Shape::Value,
       .placeholder = "NAME",
       .section = kFrontEndsSection,
       .help = "Play the sound on this audio device (--list-audio-devices)",
       .names = Names::AudioDevice,
       .apply = ApplyAudioDevice},
      {.name = "--reduced-motion",
       .shape = Shape::Flag,
       .section = kFrontEndsSection,
       .help =
           "Show every flash of the picture softened, at any speed; recordings keep it as drawn",
       .apply = ApplyReducedMotion},
      {.name = "--quiet",
       .shape = Shape::Flag,
       .section = kFrontEndsSection,
       .help = "No progress line on standard error while a headless run renders",
       .apply = ApplyQuiet},
      {.name = "--seconds",
       .shape = Shape::Value,
       .placeholder = "SECONDS",
       .section = kTiming,
       .help = "Press Esc at this virtual time (seconds)",
       .run_field = "seconds",
       .apply = ApplySeconds},
      {.name = "--passes",
       .shape = Shape::Value,
       .placeholder = "N",
       .section = kTiming,
       .help = "Press Esc before this main-loop pass reads its key",
       .run_field = "passes",
       .apply = ApplyPasses},
      {.name = "--keys",
       .shape = Shape::Value,
       .placeholder = "SCRIPT",
       .section = kTiming,
       .help = fmt::format("Key script WHEN:KEY,... (p12:K,2.5s:Enter), or @FILE of at most {} "
                           "MiB (headless)",
                           kLargestKeyScript >> 20),
       .run_field = "keys",
       .link_field = "keys",
       .names = Names::KeyScript,
       .apply = ApplyKeys},
      {.name = "--speed",
       .shape = Shape::Value,
       .placeholder = "X",
       .section = kPc,
       .help = fmt::format("Run the emulated PC this many times faster, {} to {} (default 1)",
                           kSlowestSpeed, kFastestSpeed),
       .run_field = "speed",
       .link_field = "speed",
       .apply = ApplySpeed},
      {.name = "--opl",
       .shape = Shape::Value,
       .placeholder = "CORE",
       .section = kPc,
       .help = fmt::format("FM emulator core: {} (default {}), or {}DEVICE for a real chip",
                           fmt::join(CoreNames(), ", "), machine::DefaultOplCore().name,
                           kRealChipPrefix),
       .run_field = "opl",
       .link_field = "core",
       .names = Names::Core,
       .apply = ApplyOpl},
      {.name = "--rate",
       .shape = Shape::Value,
       .placeholder = "HZ",
       .section = kPc,
       .help = fmt::format("Host audio sample rate, {} to {} Hz (default {})", kLowestRate,
                           kHighestRate, kDefaultRate),
       .apply = ApplyRate},
  };
  for (const OutputType& type : OutputTypes()) {
    options.push_back(
        {.name = type.option,
         .shape = type.target == OutputType::Target::FileAtMoment ? Shape::Values : Shape::Value,
         .placeholder = type.placeholder(),
         .section = type.section,
         .help = std::string(type.records),
         .names = type.target == OutputType::Target::Folder ? Names::Folder : Names::File,
         .apply = ApplyOutput,
         .output = &type});
  }
  options.push_back({.name = "--inspector",
                     .shape = Shape::Flag,
                     .section = kInspector,
                     .help = "Picture files show the FM chip's inspector panel beside the screen",
                     .apply = ApplyInspector});
  options.push_back(
      {.name = "--scale",
       .shape = Shape::Value,
       .placeholder = "N",
       .section = kPictures,
       .help = fmt::format("The window (default 3: 960x720) and picture files (default "
                           "{}: 1280x960) at N x 320x240",
                           kDefaultFileScale),
       .apply = ApplyScale});
  return options;
}

// A path that the run will read or write, by the option that names it.
struct NamedPath {
  std::string option;  // as a message names it before the path: "--trace ", "--keys @"
  std::filesystem::path path;
};

// A name that --frames gives its pictures: frame-NNNNNN.png.
bool IsFrameName(std::string_view name) {
  constexpr std::string_view kPrefix = "frame-";
  constexpr std::string_view kSuffix = ".png";
  constexpr std::size_t kDigits = 6;
  if (name.size() != kPrefix.size() + kDigits + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return false;
  }
  const std::string_view digits = name.substr(kPrefix.size(), kDigits);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// No two outputs write one file, and none writes the key script it reads or a file of the
// --frames folder; a device such as /dev/null takes any number.
void RefuseSharedFiles(const std::vector<OutputRequest>& outputs,
                       const std::optional<std::filesystem::path>& key_file,
                       const FileSystem& file_system) {
  std::vector<NamedPath> files;
  std::vector<NamedPath> folders;
  if (key_file) {
    files.push_back({"--keys @", *key_file});
  }
  const OutputRequest* to_standard_output = nullptr;
  for (const OutputRequest& output : outputs) {
    if (output.path == kStandardOutputName) {
      if (to_standard_output != nullptr) {
        throw PlanRefusal(fmt::format("{} -: standard output is taken by {}", output.type->option,
                                      to_standard_output->type->option));
      }
      to_standard_output = &output;
      continue;
    }
    const bool folder = output.type->target == OutputType::Target::Folder;
    (folder ? folders : files).push_back({std::string(output.type->option) + " ", output.path});
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (file_system.IsDevice(files[i].path)) {
      continue;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (file_system.SameFile(files[i].path, files[j].path)) {
        throw PlanRefusal(fmt::format("{}{}: the same file as {}{}", files[i].option,
                                      Echoed(files[i].path.string()), files[j].option,
                                      Echoed(files[j].path.string())));
      }
    }
    const std::filesystem::path parent =
        files[i].path.parent_path().empty() ? "." : files[i].path.parent_path();
    for (const NamedPath& folder : folders) {
      if (IsFrameName(files[i].path.filename().string()) &&
          file_system.SameFile(parent, folder.path)) {
        throw PlanRefusal(fmt::format("{}{}: a file that {}{} writes", files[i].option,
                                      Echoed(files[i].path.string()), folder.option,
                                      Echoed(folder.path.string())));
      }
    }
  }
}

}  // namespace

std::span<const RunOption> RunOptions() {
  static const std::vector<RunOption> options = MakeRunOptions();
  return options;
}

const RunOption* RunOptionByName(std::string_view name) {
  return RunOptionByField(&RunOption::name, name);
}

const RunOption* RunOptionByField(std::string_view RunOption::*names, std::string_view field) {
  for (const RunOption& option : RunOptions()) {
    if (!(option.*names).empty() && option.*names == field) {
      return &option;
    }
  }
  return nullptr;
}

std::vector<std::string_view> RunOptionFields(std::string_view RunOption::*names) {
  std::vector<std::string_view> fields;
  for (const RunOption& option : RunOptions()) {
    if (!(option.*names).empty()) {
      fields.push_back(option.*names);
    }
  }
  return fields;
}

void PlanBuilder::Give(const RunOption& option, std::string value) {
  // No option takes one, and what reads a value as a C string would stop there.
  if (value.find('\0') != std::string::npos) {
    Refuse(option, value, "a NUL byte, which no value holds");
  }
  given_.emplace_back(&option, std::move(value));
}

RunPlan PlanBuilder::Finish() {
  for (const RunOption& option : RunOptions()) {
    const auto times = std::count_if(given_.begin(), given_.end(),
                                     [&](const auto& given) { return given.first == &option; });
    if (option.shape == RunOption::Shape::Value && times > 1) {
      throw PlanRefusal(fmt::format("{}: given {} times; it takes one value", option.name, times));
    }
  }
  for (const RunOption& option : RunOptions()) {
    for (const auto& [given, value] : given_) {
      if (given != &option) {
        continue;
      }
      if (option.shape != RunOption::Shape::Flag && value.empty()) {
        throw PlanRefusal(fmt::format("{} '': an empty value", option.name));
      }
      option.apply(option, value, *this);
    }
  }
  RefuseSharedFiles(plan_.outputs, key_file_, files_);
  for (const OutputRequest& output : plan_.outputs) {
    if (!output.type->needs_program.empty() && !files_.ProgramOnPath(output.type->needs_program)) {
      throw PlanRefusal(fmt::format(
          "{} needs the {} program, which is not installed (Debian's "
          "package {})",
          output.type->option, output.type->needs_program, output.type->program_package));
    }
  }
  return plan_;
}

}  // namespace host

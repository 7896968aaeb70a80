#include "host/command_line/command_line.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "host/audio_device/audio_device.h"
#include "host/platform/child_process.h"
#include "host/platform/messages.h"
#include "host/platform/pending_file.h"
#include "host/platform/standard_output.h"
#include "host/run/exit_status.h"
#include "host/run/version.h"
#include "machine/moment.h"
#include "machine/opl_core.h"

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
constexpr std::size_t kLargestKeyScript = 10 << 20;      // 10 MiB: far more keys than anyone types
constexpr std::string_view kRealChipPrefix = "serial:";  // --opl serial:DEVICE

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
  bool list_audio_devices = false;
  bool inspector = false;
  bool quiet = false;
  std::map<std::string_view, std::vector<std::string>> values;  // option -> values given

  std::optional<std::string> Value(std::string_view option) const {
    const std::vector<std::string>& given = values.at(option);
    return given.empty() ? std::nullopt : std::optional(given.front());
  }
};

std::string JoinNames(const auto& rows, std::string_view separator) {
  std::string joined;
  for (const auto& row : rows) {
    joined += (joined.empty() ? "" : std::string(separator)) + std::string(row);
  }
  return joined;
}

// "a, b and c" (or "a, b or c").
std::string ListNames(std::vector<std::string_view> names, std::string_view conjunction) {
  const std::string_view last = names.back();
  names.pop_back();
  return names.empty() ? std::string(last)
                       : fmt::format("{} {} {}", JoinNames(names, ", "), conjunction, last);
}

template <typename Number>
Number ParseNumber(std::string_view option, const std::string& text, Number lowest, Number highest,
                   std::string_view what) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value >= lowest) ||
      !(value <= highest)) {
    throw Refusal{fmt::format("{} {}: {}", option, Quoted(text), what)};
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
    throw Refusal{
        fmt::format("--seconds {}: not a time in seconds (30, 2.5, 300ms)", Quoted(text))};
  }
  return machine::Moment::Time(*ns);
}

// The text of a key script file, of at most kLargestKeyScript bytes.
std::string ReadKeyScriptFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string script(kLargestKeyScript + 1, '\0');
  if (file) {
    file.read(script.data(), static_cast<std::streamsize>(script.size()));
  }
  if (!file && !file.eof()) {
    throw Refusal{fmt::format("--keys @{}: cannot read the key script file", Quoted(path))};
  }
  script.resize(static_cast<std::size_t>(file.gcount()));
  if (script.size() > kLargestKeyScript) {
    throw Refusal{fmt::format("--keys @{}: a key script holds at most {} MiB", Quoted(path),
                              kLargestKeyScript >> 20)};
  }
  return script;
}

KeyScript ParseKeys(const std::string& text) {
  try {
    return ParseKeyScript(text.starts_with('@') ? ReadKeyScriptFile(text.substr(1)) : text);
  } catch (const KeyScriptError& e) {
    throw Refusal{fmt::format("--keys: {}", e.what())};
  }
}

// An emulator core, or a real chip behind a serial line.
void ParseOpl(const std::string& text, RunPlan& plan) {
  if (text.starts_with(kRealChipPrefix)) {
    if (text.size() == kRealChipPrefix.size()) {
      throw Refusal{fmt::format("--opl {}: name the chip's serial line ({}/dev/ttyACM0)",
                                Quoted(text), kRealChipPrefix)};
    }
    plan.real_chip = text.substr(kRealChipPrefix.size());
    return;
  }
  if (const machine::OplCoreType* core = machine::OplCoreByName(text)) {
    plan.opl = core;
    return;
  }
  std::vector<std::string_view> names;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    names.push_back(type.name);
  }
  throw Refusal{fmt::format("--opl {}: not an emulator core ({}) or {}DEVICE", Quoted(text),
                            JoinNames(names, ", "), kRealChipPrefix)};
}

// A file that an output will write: its folder must exist, and its name fit that folder's file
// system.
std::filesystem::path OutputFile(std::string_view option, const std::string& text,
                                 const std::string& name) {
  const std::filesystem::path path(name);
  if (path.filename().empty()) {
    throw Refusal{fmt::format("{} {}: names a folder, not a file", option, Quoted(text))};
  }
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw Refusal{fmt::format("{} {}: the folder {} does not exist", option, Quoted(text),
                              Quoted(folder.string()))};
  }
  if (const std::size_t longest = LongestFileName(folder);
      path.filename().string().size() > longest) {
    throw Refusal{fmt::format("{} {}: the file name is longer than the {} bytes its folder takes",
                              option, Quoted(text), longest)};
  }
  return path;
}

OutputRequest ParseOutput(const OutputType& type, const std::string& text) {
  OutputRequest request{&type, text, std::nullopt};
  if (text == kStandardOutputName) {
    if (!type.streams) {
      std::vector<std::string_view> streaming;
      for (const OutputType& other : OutputTypes()) {
        if (other.streams) {
          streaming.push_back(other.option);
        }
      }
      throw Refusal{fmt::format("{} -: only {} write to standard output", type.option,
                                ListNames(streaming, "and"))};
    }
    return request;
  }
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
        throw Refusal{fmt::format("{} {}: '{}' {}", type.option, Quoted(text),
                                  Quoted(text.substr(at + 1)), e.what())};
      }
    }
  }
  request.path = OutputFile(type.option, text, name);
  if (type.extension_chooses_format && !type.KnowsExtension(request.path)) {
    throw Refusal{fmt::format("{} {}: the name must end in {}", type.option, Quoted(text),
                              ListNames(type.extensions, "or"))};
  }
  return request;
}

// A path that the run will read or write, by the option that names it.
struct NamedPath {
  std::string option;  // as a message names it before the path: "--trace ", "--keys @"
  std::filesystem::path path;
};

// Whether two paths name one file: the same file by device and inode when both exist (another
// spelling, a symbolic or a hard link), else the same place once links in the folders are
// followed.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error)) {
    return std::filesystem::equivalent(a, b, error);
  }
  const auto place = [](const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
  };
  return place(a) == place(b);
}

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

bool IsDevice(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error);
}

// No two outputs write one file, and none writes the key script it reads or a file of the
// --frames folder; a device such as /dev/null takes any number.
void RefuseSharedFiles(const std::vector<OutputRequest>& outputs,
                       const std::optional<std::filesystem::path>& key_file) {
  std::vector<NamedPath> files;
  std::vector<NamedPath> folders;
  if (key_file) {
    files.push_back({"--keys @", *key_file});
  }
  const OutputRequest* to_standard_output = nullptr;
  for (const OutputRequest& output : outputs) {
    if (output.path == kStandardOutputName) {
      if (to_standard_output != nullptr) {
        throw Refusal{fmt::format("{} -: standard output is taken by {}", output.type->option,
                                  to_standard_output->type->option)};
      }
      to_standard_output = &output;
      continue;
    }
    const bool folder = output.type->target == OutputType::Target::Folder;
    (folder ? folders : files).push_back({std::string(output.type->option) + " ", output.path});
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (IsDevice(files[i].path)) {
      continue;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (SameFile(files[i].path, files[j].path)) {
        throw Refusal{fmt::format("{}{}: the same file as {}{}", files[i].option,
                                  Quoted(files[i].path.string()), files[j].option,
                                  Quoted(files[j].path.string()))};
      }
    }
    const std::filesystem::path parent =
        files[i].path.parent_path().empty() ? "." : files[i].path.parent_path();
    for (const NamedPath& folder : folders) {
      if (IsFrameName(files[i].path.filename().string()) && SameFile(parent, folder.path)) {
        throw Refusal{fmt::format("{}{}: a file that {}{} writes", files[i].option,
                                  Quoted(files[i].path.string()), folder.option,
                                  Quoted(folder.path.string()))};
      }
    }
  }
}

void MakeFolder(const OutputRequest& output) {
  std::error_code error;
  if (!std::filesystem::is_directory(output.path, error) &&
      !std::filesystem::create_directory(output.path, error)) {
    throw Refusal{fmt::format("{} {}: the folder cannot be made: {}", output.type->option,
                              Quoted(output.path.string()), error.message())};
  }
}

const FrontEnd& ChooseFrontEnd(const Options& options, const RunPlan& plan) {
  const FrontEnd* chosen = nullptr;
  int choices = 0;
  std::vector<std::string_view> names;
  for (const FrontEnd& front_end : FrontEnds()) {
    names.push_back(front_end.option);
    if (options.front_ends.at(front_end.option) > 0) {
      chosen = &front_end;
      ++choices;
    }
  }
  if (choices > 1) {
    throw Refusal{fmt::format("{}: choose one front end", ListNames(names, "and"))};
  }
  if (chosen != nullptr && !chosen->needs.empty() && !chosen->available()) {
    throw Refusal{fmt::format("{}: {}", chosen->option, chosen->needs)};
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
  for (const auto& [option, given] : options.values) {
    for (const std::string& value : given) {
      if (value.empty()) {
        throw Refusal{fmt::format("{} '': an empty value", option)};
      }
    }
  }
  RunPlan plan;
  std::optional<std::filesystem::path> key_file;
  if (const auto keys = options.Value("--keys")) {
    plan.keys = ParseKeys(*keys);
    if (keys->starts_with('@')) {
      key_file = keys->substr(1);
    }
  }
  if (const auto seconds = options.Value("--seconds")) {
    plan.stops.push_back(ParseSeconds(*seconds));
  }
  if (const auto passes = options.Value("--passes")) {
    plan.stops.push_back(machine::Moment::Pass(ParseNumber<std::uint64_t>(
        "--passes", *passes, 1, std::numeric_limits<std::uint64_t>::max(),
        "not a pass number of 1 or more")));
  }
  if (const auto speed = options.Value("--speed")) {
    plan.speed =
        ParseNumber<double>("--speed", *speed, kSlowestSpeed, kFastestSpeed,
                            fmt::format("not a speed from {} to {}", kSlowestSpeed, kFastestSpeed));
  }
  if (const auto opl = options.Value("--opl")) {
    ParseOpl(*opl, plan);
  }
  if (const auto rate = options.Value("--rate")) {
    plan.rate = ParseNumber<std::uint32_t>(
        "--rate", *rate, kLowestRate, kHighestRate,
        fmt::format("not a sample rate from {} to {} Hz", kLowestRate, kHighestRate));
  }
  if (const auto scale = options.Value("--scale")) {
    plan.scale = ParseNumber<int>("--scale", *scale, 1, kLargestScale,
                                  fmt::format("not a whole number from 1 to {}", kLargestScale));
    plan.window_scale = plan.scale;
  }
  for (const OutputType& type : OutputTypes()) {
    for (const std::string& text : options.values.at(type.option)) {
      plan.outputs.push_back(ParseOutput(type, text));
    }
  }
  RefuseSharedFiles(plan.outputs, key_file);
  for (const OutputRequest& output : plan.outputs) {
    if (!output.type->needs_program.empty() && !ProgramOnPath(output.type->needs_program)) {
      throw Refusal{fmt::format("{} needs the {} program, which is not installed",
                                output.type->option, output.type->needs_program),
                    kExitFailure};
    }
  }
  if (const auto volume = options.Value("--volume")) {
    plan.volume = ParseNumber<int>("--volume", *volume, 0, 100, "not a percentage from 0 to 100");
  }
  if (const auto name = options.Value("--audio-device")) {
    const std::vector<std::string> names = AudioDeviceNames();
    if (std::find(names.begin(), names.end(), *name) == names.end()) {
      throw Refusal{fmt::format(
          "--audio-device {}: no audio device of that name (fmnoise --list-audio-devices lists "
          "them)",
          Quoted(*name))};
    }
    plan.audio_device = *name;
  }
  plan.mute = options.mute;
  plan.quiet = options.quiet;
  plan.inspector = options.inspector;
  plan.fullscreen = options.fullscreen;
  return plan;
}

// The help text after the options: what the placeholders take, the keys, the statuses.
std::string HelpFooter() {
  std::string cores;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    cores += fmt::format("\n  {:<8}{}", type.name, type.description);
  }
  cores += fmt::format(
      "\n  {}DEVICE\n          a real YM3812 or YMF262 on a board behind this serial line (115200 "
      "baud),\n          played on the wall clock; --audio records the {} core's sound of the "
      "same writes",
      kRealChipPrefix, machine::DefaultOplCore().name);
  return fmt::format(R"(
WHEN (of --screenshot, --inspect and key scripts) is a pass, p120 (when pass 120 reads its
key), or a virtual time, 2.5s or 300ms. A key script is WHEN:KEY items separated by commas: KEY
is a character (case kept) or a name: Esc, Enter, Space, Tab, Backspace, Up, Down, Left, Right,
Home, End, PgUp, PgDn, Ins, Del, F1-F12, Ctrl-C, Ctrl-Break, Alt-k, Ctrl-Up, Shift-F5, Shift-Tab.

CORE is one of:{}

The picture files are 4:3 at N x 320x240. The 320x200 picture's rows are then 1.2 N rows high:
scales 5, 10 and 15 keep every pixel sharp (5: 1600x1200), the others blend neighbours.

Keys of the demonstration: K, k or Enter retrigger the noise; P or p hold back new falling
objects; X (upper case) or Esc end it; any key ends the help page that follows.
Window: Alt+Enter full screen, Ctrl+F5 screenshot, Ctrl+F6 start/stop an audio recording,
Ctrl+F7 start/stop a VGM capture, Ctrl+F8 show/hide the inspector's panel, Alt+Pause pause;
they never reach the program.
Terminal: Ctrl+\ switches the emulated PC off.

Exit status: 0 after a normal end; 1 when the program stops with its error line or an output
cannot be written; 2 for a bad command line; 128 + N after signal N.)",
                     cores);
}

// The option nearest to a mistyped one, by edit distance, if one is near enough.
std::optional<std::string> NearestOption(const CLI::App& app, const std::string& typed) {
  const auto distance = [](std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
      row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
        diagonal = above;
      }
    }
    return row[b.size()];
  };
  std::optional<std::string> nearest;
  std::size_t best = 3;  // more edits than this is another word
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      const std::size_t d = distance(typed, "--" + name);
      if (d < best || (d == best && !nearest)) {
        best = d;
        nearest = "--" + name;
      }
    }
  }
  return nearest;
}

// What CLI11 found wrong, in our words, with where to look.
std::string ParseErrorLine(const CLI::App& app, const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::string typed = app.remaining().empty() ? "" : app.remaining().front();
    if (const auto nearest = NearestOption(app, typed); nearest && typed.starts_with("-")) {
      return fmt::format("{}: no such option; did you mean {}? (fmnoise --help lists them)",
                         Quoted(typed), *nearest);
    }
    return fmt::format("{}: not an option (fmnoise --help lists them)", Quoted(typed));
  }
  return fmt::format("{} (fmnoise --help)", error.what());
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CLI::App app{"A demonstration of the YM3812 (OPL2) FM chip on an emulated PC.", "fmnoise"};
  Options options;
  constexpr const char* kShown = "Front ends";
  constexpr const char* kTiming = "Timing and keys";
  constexpr const char* kPc = "The emulated PC";
  for (const FrontEnd& front_end : FrontEnds()) {
    app.add_flag(std::string(front_end.option), options.front_ends[front_end.option],
                 std::string(front_end.description))
        ->group(kShown);
  }
  app.add_flag("--fullscreen", options.fullscreen, "Start the window full screen")->group(kShown);
  app.add_flag("--mute", options.mute, "No sound from the audio device; recordings still work")
      ->group(kShown);
  app.add_flag("--quiet", options.quiet,
               "No progress line on standard error while a headless run renders")
      ->group(kShown);
  // An option with one value; a second of it is refused.
  const auto value = [&](std::string_view option, std::string_view placeholder,
                         const std::string& description, std::string_view section) {
    return app.add_option(std::string(option), options.values[option], description)
        ->type_name(std::string(placeholder))
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
        ->group(std::string(section));
  };
  value("--volume", "PERCENT",
        "Play the sound at this volume, 0 to 100 (default 100); recordings keep theirs", kShown);
  value("--audio-device", "NAME", "Play the sound on this audio device (--list-audio-devices)",
        kShown);
  app.add_flag("--list-audio-devices", options.list_audio_devices,
               "List the audio devices, one a line, and end")
      ->group(kShown);
  value("--seconds", "SECONDS", "Press Esc at this virtual time (seconds)", kTiming);
  value("--passes", "N", "Press Esc before this main-loop pass reads its key", kTiming);
  value("--keys", "SCRIPT", "Key script WHEN:KEY,... (p12:K,2.5s:Enter) or @FILE (headless)",
        kTiming);
  value("--speed", "X",
        fmt::format("Run the emulated PC this many times faster, {} to {} (default 1)",
                    kSlowestSpeed, kFastestSpeed),
        kPc);
  std::vector<std::string_view> core_names;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    core_names.push_back(type.name);
  }
  value("--opl", "CORE",
        fmt::format("FM emulator core: {} (default {}), or {}DEVICE for a real chip",
                    JoinNames(core_names, ", "), machine::DefaultOplCore().name, kRealChipPrefix),
        kPc);
  value("--rate", "HZ", fmt::format("Host audio sample rate in Hz (default {})", kDefaultRate),
        kPc);
  for (const OutputType& type : OutputTypes()) {
    if (type.target == OutputType::Target::FileAtMoment) {
      app.add_option(std::string(type.option), options.values[type.option],
                     std::string(type.records))
          ->type_name(std::string(type.placeholder()))
          ->group(std::string(type.section));
    } else {
      value(type.option, type.placeholder(), std::string(type.records), type.section);
    }
  }
  app.add_flag("--inspector", options.inspector,
               "Picture files show the FM chip's inspector panel beside the screen")
      ->group("The chip inspector");
  value("--scale", "N",
        fmt::format("Picture files on a canvas of N x 320x240 (default {}: 1280x960)",
                    kDefaultFileScale),
        "Pictures");
  app.set_version_flag("-V,--version", std::string(kVersionText));
  app.footer(HelpFooter());

  CommandLine line;
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out;
    std::ostringstream err;
    line.exit_status = app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    line.message = *line.exit_status == kExitOk ? out.str() : ParseErrorLine(app, e);
    return line;
  }
  if (options.list_audio_devices) {
    line.exit_status = kExitOk;
    for (const std::string& name : AudioDeviceNames()) {
      line.message += name + "\n";
    }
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

#include "host/command_line/command_line.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "host/audio_device/audio_device.h"
#include "host/interactive/hotkeys.h"
#include "host/plan/key_script_syntax.h"
#include "host/plan/run_options.h"
#include "host/platform/file_system.h"
#include "host/platform/messages.h"
#include "host/platform/standard_output.h"
#include "host/recorders/trace_writer.h"
#include "host/run/exit_status.h"
#include "host/run/version.h"
#include "machine/opl_core.h"

namespace host {
namespace {

// What the options took, as written.
struct Options {
  std::map<std::string_view, int> front_ends;                   // option -> times given
  std::map<std::string_view, int> flags;                        // option -> times given
  std::map<std::string_view, std::vector<std::string>> values;  // option -> values given
  bool list_audio_devices = false;
};

void MakeFolder(const OutputRequest& output) {
  std::error_code error;
  if (!std::filesystem::is_directory(output.path, error) &&
      !std::filesystem::create_directory(output.path, error)) {
    throw PlanRefusal(fmt::format("{} {}: the folder cannot be made: {}", output.type->option,
                                  Echoed(output.path.string()), error.message()));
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
    throw PlanRefusal(fmt::format("{}: choose one front end", ListNames(names, "and")));
  }
  if (chosen != nullptr && !chosen->needs.empty() && !chosen->available()) {
    throw PlanRefusal(fmt::format("{}: {}", chosen->option, chosen->needs));
  }
  for (const FrontEnd& front_end : FrontEnds()) {
    if (chosen == nullptr && front_end.available()) {
      chosen = &front_end;
    }
  }
  if (!chosen->scripted && !plan.keys.keys.empty()) {
    throw PlanRefusal("--keys: a key script drives headless runs (add --headless)");
  }
  return *chosen;
}

// Every option given, through the run plan's builder.
RunPlan PlanOf(const Options& options) {
  PlanBuilder builder(NativeFileSystem());
  for (const RunOption& option : RunOptions()) {
    if (option.shape == RunOption::Shape::Flag) {
      for (int i = 0; i < options.flags.at(option.name); ++i) {
        builder.Give(option, "");
      }
      continue;
    }
    for (const std::string& value : options.values.at(option.name)) {
      builder.Give(option, value);
    }
  }
  RunPlan plan = builder.Finish();
  // The devices are this machine's: the portable plan takes any name, the command line knows.
  if (!plan.audio_device.empty()) {
    const AudioDeviceList devices = ListAudioDevices();
    if (!devices.answered) {
      throw PlanRefusal(
          fmt::format("--audio-device {}: {}", Quoted(plan.audio_device), NoAnswerReason()),
          kExitFailure);
    }
    const std::vector<std::string>& names = devices.names;
    if (std::find(names.begin(), names.end(), plan.audio_device) == names.end()) {
      throw PlanRefusal(
          fmt::format("--audio-device {}: no audio device of that name (fmnoise {} lists them)",
                      Echoed(plan.audio_device), kListAudioDevices.name));
    }
  }
  // A recording's bytes would only garble the terminal that this command line was typed at.
  for (const OutputRequest& output : plan.outputs) {
    if (output.path == kStandardOutputName && StandardOutputIsTerminal()) {
      throw PlanRefusal(fmt::format(
          "{} -: standard output is a terminal; send it to a program (| ffplay -) or a file",
          output.type->option));
    }
  }
  return plan;
}

// A trace that would grow faster than this is said to, before the run begins.
constexpr std::uint64_t kHugeTraceBytesPerSecond = 1'000'000'000;

// "--trace at --speed 1000 grows by up to 22 GB per virtual second: ...", or nothing.
std::optional<std::string> TraceSizeNote(const RunPlan& plan) {
  const bool traced = std::any_of(plan.outputs.begin(), plan.outputs.end(), [](const auto& output) {
    return output.type->kind == OutputKind::Trace;
  });
  const std::uint64_t bytes = LargestTraceBytesPerSecond(machine::CostTable::AtSpeed(plan.speed));
  if (!traced || bytes < kHugeTraceBytesPerSecond) {
    return std::nullopt;
  }
  const double gb = static_cast<double>(bytes) / 1e9;
  return fmt::format(
      "--trace at --speed {} grows by up to {:.{}f} GB per virtual second: every port read of "
      "the flash's retrace waits is a line",
      plan.speed, gb, gb < 10 ? 1 : 0);
}

// The text in lines of at most kHelpWidth characters, broken at spaces.
std::string Wrapped(std::string_view text) {
  constexpr std::size_t kHelpWidth = 96;
  std::string wrapped;
  std::size_t line_start = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    if (wrapped.size() > line_start && wrapped.size() - line_start + 1 + word.size() > kHelpWidth) {
      wrapped += '\n';
      line_start = wrapped.size();
    } else if (wrapped.size() > line_start) {
      wrapped += ' ';
    }
    wrapped += word;
  }
  return wrapped;
}

// "Alt+Enter full screen, Ctrl+F5 screenshot, ...": the rows of the hotkeys' table that a
// front end takes.
std::string HotkeyList(LiveFrontEnd front_end) {
  std::vector<std::string> items;
  for (const HotkeyRow& row : Hotkeys()) {
    if (TakesHotkey(row, front_end)) {
      items.push_back(HotkeyText(row));
    }
  }
  return fmt::format("{}", fmt::join(items, ", "));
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
  return fmt::format(
      R"(
{}

CORE is one of:{}

The picture files are 4:3 at N x 320x240. The 320x200 picture's rows are then 1.2 N rows high:
scales 5, 10 and 15 keep every pixel sharp (5: 1600x1200), the others blend neighbours.

Keys of the demonstration: K, k or Enter retrigger the noise; P or p hold back new falling
objects; X (upper case) or Esc end it; any key ends the help page that follows.
{}

Exit status: 0 after a normal end; 1 when the program stops with its error line or an output
cannot be written; 2 for a bad command line; 128 + N after signal N.)",
      Wrapped(
          fmt::format("WHEN (of --screenshot, --inspect and key scripts) is a pass, p120 (when "
                      "pass 120 reads its key), or a virtual time, 2.5s or 300ms. A key script "
                      "is WHEN:KEY items separated by commas: KEY is a character (case kept) or "
                      "a name: {}; or a chord such as Alt-k, Ctrl-Up, Shift-F5, Shift-Tab, "
                      "Ctrl-Keypad/.",
                      KeyNamesText())),
      cores,
      Wrapped(fmt::format("Window: {}; they never reach the program.",
                          HotkeyList(LiveFrontEnd::Window))) +
          "\n" + Wrapped(fmt::format("Terminal: {}.", HotkeyList(LiveFrontEnd::Terminal))));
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
    const std::vector<std::string> extras = app.remaining();
    const std::string typed = extras.empty() ? "" : extras.front();
    if (typed == "--" && extras.size() > 1) {
      return fmt::format("--: ends the options, and nothing may follow it ('{}' does)",
                         Quoted(extras[1]));
    }
    if (const auto nearest = NearestOption(app, typed); nearest && typed.starts_with("-")) {
      return fmt::format("{}: no such option; did you mean {}? (fmnoise --help lists them)",
                         Echoed(typed), *nearest);
    }
    return fmt::format("{}: not an option (fmnoise --help lists them)", Echoed(typed));
  }
  return fmt::format("{} (fmnoise --help)", error.what());
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CLI::App app{"A demonstration of the YM3812 (OPL2) FM chip on an emulated PC.", "fmnoise"};
  Options options;
  for (const FrontEnd& front_end : FrontEnds()) {
    app.add_flag(std::string(front_end.option), options.front_ends[front_end.option],
                 std::string(front_end.description))
        ->group(std::string(kFrontEndsSection));
  }
  for (const RunOption& option : RunOptions()) {
    CLI::Option* added = nullptr;
    if (option.shape == RunOption::Shape::Flag) {
      added = app.add_flag(std::string(option.name), options.flags[option.name], option.help);
    } else {
      added = app.add_option(std::string(option.name), options.values[option.name], option.help)
                  ->type_name(std::string(option.placeholder));
      if (option.shape == RunOption::Shape::Value) {
        // One value; a second of it is refused, in our words, by PlanOf.
        added->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
      }
    }
    added->group(std::string(option.section));
  }
  app.add_flag(std::string(kListAudioDevices.name), options.list_audio_devices,
               std::string(kListAudioDevices.help))
      ->group(std::string(kFrontEndsSection));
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
    const AudioDeviceList devices = ListAudioDevices();
    for (const std::string& name : devices.names) {
      line.message += name + "\n";
    }
    // A sound output without devices is an answer; a server that does not answer is not.
    if (!devices.answered) {
      line.exit_status = kExitFailure;
      line.message = devices.none;
    } else {
      line.exit_status = kExitOk;
      if (devices.names.empty()) {
        line.notes.push_back(devices.none);
      }
    }
    return line;
  }
  try {
    line.plan = PlanOf(options);
    line.front_end = &ChooseFrontEnd(options, line.plan);
    if (auto note = TraceSizeNote(line.plan)) {
      line.notes.push_back(std::move(*note));
    }
    for (const OutputRequest& output : line.plan.outputs) {
      if (output.type->target == OutputType::Target::Folder) {
        MakeFolder(output);  // last: nothing fails after it
      }
    }
  } catch (const PlanRefusal& refusal) {
    line.exit_status = refusal.status();
    line.message = refusal.what();
  }
  return line;
}

}  // namespace host

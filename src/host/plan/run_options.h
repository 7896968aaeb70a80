// Every option of a run as one table: its names (on the command line, in the page's run() and
// in a link, where the page takes it), the shape of its value, its bounds, its help and the
// line that refuses a bad value. The command line makes its options, --help, the manual page
// and the shell's completion from the table; the page takes run()'s fields and a link's by the
// names of its rows; all of them get their plan from a PlanBuilder, so that a value is taken or
// refused with the same line wherever it was given.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/platform/file_system.h"
#include "host/recorders/outputs.h"
#include "host/run/exit_status.h"
#include "host/run/run_plan.h"

namespace host {

// An option that cannot be taken: the one line that says why, and the exit status.
class PlanRefusal : public std::runtime_error {
 public:
  explicit PlanRefusal(const std::string& line, int status = kExitUsage)
      : std::runtime_error(line), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

class PlanBuilder;

struct RunOption {
  enum class Shape {
    Flag,    // given or not
    Value,   // one value, at most once
    Values,  // any number of values
  };
  // What a value names, for a shell to complete it with.
  enum class Names {
    Nothing,      // a number or a time: nothing to offer
    File,         // a file (an output's, with its extensions)
    Folder,       // a folder
    KeyScript,    // a key script, or @FILE
    Core,         // an FM core of the table, or serial:DEVICE
    AudioDevice,  // an audio device, as --list-audio-devices lists them
  };
  std::string_view name;  // "--speed"
  Shape shape;
  std::string_view placeholder = {};  // "X"; empty for a flag
  std::string_view section;           // its part of --help and of the manual page
  std::string help;                   // what it does, one line for --help
  // Its field in the page's run() ("speed") and in a link ("speed"), or "" where the page does
  // not take it there.
  std::string_view run_field = {};
  std::string_view link_field = {};
  Names names = Names::Nothing;
  // What a value does to the plan; it throws PlanRefusal for a bad one (a flag's value is "").
  void (*apply)(const RunOption& option, const std::string& value, PlanBuilder& builder);
  const OutputType* output = nullptr;  // the output it records, for an output's option
};

// In the order of the help text; the options of a run are applied in this order too.
std::span<const RunOption> RunOptions();
// The option of that name ("--speed"), or nothing.
const RunOption* RunOptionByName(std::string_view name);
// The option of that name in `names` (&RunOption::run_field: "speed"), or nothing.
const RunOption* RunOptionByField(std::string_view RunOption::*names, std::string_view field);
// The names of `names` that are given ("seconds", "passes", ...), in the table's order.
std::vector<std::string_view> RunOptionFields(std::string_view RunOption::*names);

// The section of --help and of the manual page that holds the front ends and how a person sees
// and hears a live run.
inline constexpr std::string_view kFrontEndsSection = "Front ends";

// The real chip of --opl serial:DEVICE.
inline constexpr std::string_view kRealChipPrefix = "serial:";

// A plan made from options given by name, each value checked by its option's row, the files
// that they name looked at in `files`.
class PlanBuilder {
 public:
  explicit PlanBuilder(const FileSystem& files) : files_(files) {}

  // One value of the option (a flag is given ""), in the order given; a value that holds a NUL
  // byte is refused at once (PlanRefusal), the rest when the plan is finished.
  void Give(const RunOption& option, std::string value);
  // The plan, once every option is in: an option of one value given twice is refused, every
  // value applied in the table's order (PlanRefusal for a bad one), and the rules between
  // options checked: no two outputs write one file, none writes the key script it reads, the
  // programs they run are installed.
  RunPlan Finish();

  RunPlan& plan() { return plan_; }
  const FileSystem& files() const { return files_; }
  // The key script's file, for --keys @FILE.
  void set_key_file(std::filesystem::path path) { key_file_ = std::move(path); }

 private:
  const FileSystem& files_;
  std::vector<std::pair<const RunOption*, std::string>> given_;  // in the order given
  RunPlan plan_;
  std::optional<std::filesystem::path> key_file_;
};

}  // namespace host

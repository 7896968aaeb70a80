// Every option of a run as one table: its name, the shape of its value, its bounds and the line
// that refuses a bad value. The command line makes its options and --help from the table; the
// page hands the fields of its run() to it by the same names; both get their plan from a
// PlanBuilder, so that a value is taken or refused with the same line wherever it was given.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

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
  std::string_view name;  // "--speed"
  Shape shape;
  std::string_view placeholder;  // "X"; empty for a flag
  std::string_view section;      // its part of --help
  std::string help;              // what it does, for --help
  // What a value does to the plan; it throws PlanRefusal for a bad one (a flag's value is "").
  void (*take)(const RunOption& option, const std::string& value, PlanBuilder& builder);
  const OutputType* output = nullptr;  // the output it records, for an output's option
};

// In the order of the help text; the options of a run are taken in this order too.
std::span<const RunOption> RunOptions();
// The option of that name ("--speed"), or nothing.
const RunOption* RunOptionByName(std::string_view name);

// The real chip of --opl serial:DEVICE.
inline constexpr std::string_view kRealChipPrefix = "serial:";

// A plan made from options given by name, each value checked by its option's row, the files
// that they name looked at in `files`.
class PlanBuilder {
 public:
  explicit PlanBuilder(const FileSystem& files) : files_(files) {}

  // One value of the option (a flag takes ""); throws PlanRefusal for a bad one, and for a
  // name that is no option.
  void Take(std::string_view option, const std::string& value);
  // The plan, once every option is in, with the rules between options checked: no two outputs
  // write one file, none writes the key script it reads, the programs they run are installed.
  RunPlan Finish() const;

  RunPlan& plan() { return plan_; }
  const FileSystem& files() const { return files_; }
  // The key script's file, for --keys @FILE.
  void set_key_file(std::filesystem::path path) { key_file_ = std::move(path); }

 private:
  const FileSystem& files_;
  RunPlan plan_;
  std::optional<std::filesystem::path> key_file_;
};

}  // namespace host

#include "host/web/page_run.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/platform/messages.h"
#include "host/recorders/outputs.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "host/run/text_screen_dump.h"
#include "host/web/memory_sink.h"

namespace host {
namespace {

// The names the run's outputs have in memory.
const std::filesystem::path kTraceFile = "run.trace";
const std::filesystem::path kAudioFile = "run.wav";

RunPlan PlanOf(const PageRunOptions& options) {
  const std::vector<std::string>& known = PageRunOptionNames();
  for (const auto& [name, value] : options.given) {
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      throw PlanRefusal(
          fmt::format("{}: not an option of run() ({})", Quoted(name), fmt::join(known, ", ")));
    }
  }
  PlanBuilder builder;
  // In the options table's order, as the command line takes them.
  for (const RunOption& option : RunOptions()) {
    for (const auto& [name, value] : options.given) {
      if ("--" + name == option.name) {
        builder.Take(option.name, value);
      }
    }
  }
  RunPlan plan = builder.Finish();
  if (plan.real_chip) {
    throw PlanRefusal(fmt::format("--opl {}{}: the page has no serial line", kRealChipPrefix,
                                  Quoted(plan.real_chip->string())));
  }
  if (options.audio) {
    plan.outputs.push_back({&OutputOf(OutputKind::Audio), kAudioFile, {}});
  }
  if (options.trace) {
    plan.outputs.push_back({&OutputOf(OutputKind::Trace), kTraceFile, {}});
  }
  return plan;
}

std::string FileOrEmpty(const MemoryFiles& files, const std::filesystem::path& path) {
  const std::string* bytes = files.Find(path);
  return bytes != nullptr ? *bytes : std::string();
}

}  // namespace

const std::vector<std::string>& PageRunOptionNames() {
  static const std::vector<std::string> names = {"seconds", "passes", "speed", "opl", "keys"};
  return names;
}

PageRunResult RunInPage(const PageRunOptions& options) {
  const RunPlan plan = PlanOf(options);
  MemoryFiles files;
  ScriptedKeyboard typist(plan.keys, ScriptedRunStops(plan.keys, plan.stops));
  Session session(plan, typist, /*pacer=*/nullptr, files.opener());
  const int status = session.Finish(session.Run());
  PageRunResult result{status, {}, FileOrEmpty(files, kTraceFile), FileOrEmpty(files, kAudioFile)};
  if (session.program_ended()) {
    result.screen = DumpTextScreen(session.pc().final_text_screen());
  }
  return result;
}

}  // namespace host

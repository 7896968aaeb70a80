#include "host/web/page_run.h"

#include <fmt/format.h>

#include <cmath>

#include "host/recorders/outputs.h"
#include "host/run/run_plan.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "host/run/text_screen_dump.h"
#include "host/web/memory_sink.h"
#include "machine/moment.h"

namespace host {
namespace {

// The names the run's outputs have in memory.
const std::filesystem::path kTraceFile = "run.trace";
const std::filesystem::path kAudioFile = "run.wav";

machine::Moment SecondsOf(const std::string& text) {
  // A bare number is seconds, as on the command line; "2.5s" and "300ms" are understood too.
  std::optional<std::uint64_t> ns = machine::ParseDecimalNs(text, machine::kNsPerSecond);
  if (!ns) {
    try {
      const machine::Moment moment = machine::ParseMoment(text);
      if (!moment.is_pass()) {
        ns = moment.at;
      }
    } catch (const machine::MomentError&) {
    }
  }
  if (!ns) {
    throw PageRunError(
        fmt::format("seconds: '{}' is not a time in seconds (30, 2.5, 300ms)", text));
  }
  return machine::Moment::Time(*ns);
}

RunPlan PlanOf(const PageRunOptions& options) {
  RunPlan plan;
  if (!options.seconds.empty()) {
    plan.stops.push_back(SecondsOf(options.seconds));
  }
  if (options.passes) {
    const double passes = *options.passes;
    // Doubles are exact integers up to 2^53, far past any run.
    if (!(passes >= 1 && passes <= 9007199254740992.0 && std::floor(passes) == passes)) {
      throw PageRunError(fmt::format("passes: {} is not a pass number (1 or more)", passes));
    }
    plan.stops.push_back(machine::Moment::Pass(static_cast<std::uint64_t>(passes)));
  }
  if (options.speed) {
    if (!(*options.speed > 0 && std::isfinite(*options.speed))) {
      throw PageRunError(fmt::format("speed: {} is not a speed (more than 0)", *options.speed));
    }
    plan.speed = *options.speed;
  }
  if (!options.opl.empty()) {
    plan.opl = machine::OplCoreByName(options.opl);
    if (plan.opl == nullptr) {
      std::string names;
      for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
        names += names.empty() ? "" : ", ";
        names += type.name;
      }
      throw PageRunError(fmt::format("opl: '{}' is not an emulator core ({})", options.opl, names));
    }
  }
  try {
    plan.keys = ParseKeyScript(options.keys);
  } catch (const KeyScriptError& e) {
    throw PageRunError(fmt::format("keys: {}", e.what()));
  }
  if (options.audio) {
    plan.outputs.push_back({OutputByOption("--audio"), kAudioFile, {}});
  }
  if (options.trace) {
    plan.outputs.push_back({OutputByOption("--trace"), kTraceFile, {}});
  }
  return plan;
}

std::string FileOrEmpty(const MemoryFiles& files, const std::filesystem::path& path) {
  const std::string* bytes = files.Find(path);
  return bytes != nullptr ? *bytes : std::string();
}

}  // namespace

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

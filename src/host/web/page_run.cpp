#include "host/web/page_run.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

// A link's field names, and what they are to a run.
constexpr std::string_view kLinkCore = "core";
constexpr std::string_view kLinkSpeed = "speed";
constexpr std::string_view kLinkKeys = "keys";

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A value as a browser percent-encodes it in a fragment ("+" is a plus there, not a space).
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
        IsHexDigit(text[i + 2])) {
      decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Everything but the characters a key script is written with, as %XX.
std::string PercentEncoded(std::string_view text) {
  std::string encoded;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view(":,.-_~").find(c) != std::string_view::npos;
    encoded += plain ? std::string(1, c)
                     : fmt::format("%{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
  }
  return encoded;
}

}  // namespace

RunPlan PagePlan(const PageRunOptions& options) {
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

namespace {

std::string FileOrEmpty(const MemoryFiles& files, const std::filesystem::path& path) {
  const std::string* bytes = files.Find(path);
  return bytes != nullptr ? *bytes : std::string();
}

}  // namespace

PageRunResult RunInPage(const PageRunOptions& options) {
  const RunPlan plan = PagePlan(options);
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

PageRunOptions LinkOptions(std::string_view fragment) {
  PageRunOptions options;
  std::size_t at = 0;
  while (at < fragment.size()) {
    const std::size_t end = std::min(fragment.find('&', at), fragment.size());
    const std::string_view field = fragment.substr(at, end - at);
    at = end + 1;
    if (field.empty()) {
      continue;
    }
    const std::size_t equals = std::min(field.find('='), field.size());
    const std::string name = PercentDecoded(field.substr(0, equals));
    const std::string value = PercentDecoded(field.substr(std::min(equals + 1, field.size())));
    if (name == kLinkCore) {
      options.opl = value;
    } else if (name == kLinkKeys) {
      options.keys = value;
    } else if (name == kLinkSpeed) {
      char* parsed_to = nullptr;
      const double speed = std::strtod(value.c_str(), &parsed_to);
      if (value.empty() || parsed_to != value.c_str() + value.size()) {
        throw PageRunError(fmt::format("speed: '{}' is not a number", value));
      }
      options.speed = speed;
    } else {
      throw PageRunError(fmt::format("'{}' is not a field of a link ({}, {}, {})", name, kLinkCore,
                                     kLinkSpeed, kLinkKeys));
    }
  }
  return options;
}

std::string LinkOf(const RunPlan& plan, std::string_view keys) {
  // A key script written one item a line (as --record-keys writes it) as one line of items;
  // where one of its keys is the comma itself, the lines are kept.
  std::string items(keys);
  while (!items.empty() && items.back() == '\n') {
    items.pop_back();
  }
  if (items.find(":,") == std::string::npos) {
    std::replace(items.begin(), items.end(), '\n', ',');
  }
  std::string link = fmt::format("{}={}&{}={}", kLinkCore, plan.opl->name, kLinkSpeed, plan.speed);
  if (!items.empty()) {
    link += fmt::format("&{}={}", kLinkKeys, PercentEncoded(items));
  }
  return link;
}

}  // namespace host

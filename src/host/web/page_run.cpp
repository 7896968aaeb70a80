#include "host/web/page_run.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "host/interactive/flash_guard.h"
#include "host/interactive/flash_rate.h"
#include "host/platform/messages.h"
#include "host/recorders/outputs.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "host/run/text_screen_dump.h"
#include "host/web/memory_sink.h"
#include "machine/bios_keys.h"

namespace host {
namespace {

// The names the run's outputs have in memory.
const std::filesystem::path kTraceFile = "run.trace";
const std::filesystem::path kAudioFile = "run.wav";

// A link's field names, and the run() options they are.
struct LinkField {
  std::string_view name;
  std::string_view option;
};
constexpr LinkField kLinkFields[] = {{"core", "opl"}, {"speed", "speed"}, {"keys", "keys"}};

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

// The page names no file: its outputs are kept in memory and its keys are given as text.
class NoFiles final : public FileSystem {
 public:
  Contents Read(const std::filesystem::path&, std::size_t) const override {
    return {std::nullopt, "the page has no files; give the key script itself"};
  }
  bool IsFolder(const std::filesystem::path&) const override { return false; }
  std::size_t LongestFileName(const std::filesystem::path&) const override { return 0; }
  bool IsDevice(const std::filesystem::path&) const override { return false; }
  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) const override {
    return a == b;
  }
  bool ProgramOnPath(std::string_view) const override { return false; }
};

// The keys a summary names before it counts the rest.
constexpr std::size_t kKeysNamed = 8;

// A moment as a sentence says it: "1 s", "2.5 s", "pass 12".
std::string Spoken(const Moment& moment) {
  if (moment.is_pass()) {
    return fmt::format("pass {}", moment.at);
  }
  // To the millisecond, in whole numbers (the module links no fixed-point formatting).
  const std::uint64_t ms = (moment.at + 500'000) / 1'000'000;
  std::string fraction = fmt::format("{:03}", ms % 1000);
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return fmt::format("{}{}{} s", ms / 1000, fraction.empty() ? "" : ".", fraction);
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

RunPlan PagePlan(const PageRunOptions& options) {
  const std::vector<std::string>& known = PageRunOptionNames();
  for (const auto& [name, value] : options.given) {
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      throw PlanRefusal(
          fmt::format("{}: not an option of run() ({})", Quoted(name), fmt::join(known, ", ")));
    }
  }
  const NoFiles no_files;
  PlanBuilder builder(no_files);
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
    const auto known = std::find_if(std::begin(kLinkFields), std::end(kLinkFields),
                                    [&](const LinkField& f) { return f.name == name; });
    if (known == std::end(kLinkFields)) {
      std::vector<std::string_view> names;
      for (const LinkField& f : kLinkFields) {
        names.push_back(f.name);
      }
      throw PlanRefusal(
          fmt::format("'{}' is not a field of a link ({})", Quoted(name), fmt::join(names, ", ")));
    }
    options.given.emplace_back(known->option, value);
  }
  return options;
}

LinkSummary SummaryOf(std::string_view fragment) {
  const RunPlan plan = PagePlan(LinkOptions(fragment));
  std::string plays = fmt::format("This link plays a run: core {}", plan.opl->name);
  if (plan.speed != 1) {
    plays += fmt::format(", speed {}", plan.speed);
  }
  const std::vector<ScriptedKey>& keys = plan.keys.keys;
  for (std::size_t i = 0; i < std::min(keys.size(), kKeysNamed); ++i) {
    plays += fmt::format("{}{} at {}", i == 0 ? ", keys " : ", ",
                         machine::NameOfKey(keys[i].key).value_or("a key"), Spoken(keys[i].when));
  }
  if (keys.size() > kKeysNamed) {
    plays += fmt::format(" and {} more", keys.size() - kKeysNamed);
  }
  LinkSummary summary{plays + ".", {}};
  if (const double flashes = FlashesPerSecond(plan); flashes > kMostFlashesASecond) {
    const auto tenths = static_cast<long>(std::lround(flashes * 10));
    summary.flashes = fmt::format(
        "At speed {} the picture flashes {}.{} times a second: the page shows at most {} of its "
        "flashes a second in full and softens the others.",
        plan.speed, tenths / 10, tenths % 10, kMostFlashesASecond);
  }
  return summary;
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
  std::string link = fmt::format("core={}&speed={}", plan.opl->name, plan.speed);
  if (!items.empty()) {
    link += fmt::format("&keys={}", PercentEncoded(items));
  }
  return link;
}

}  // namespace host

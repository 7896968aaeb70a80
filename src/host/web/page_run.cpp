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

// run()'s fields beside the options': the outputs it gives back in memory, asked for by true.
struct MemoryOutput {
  std::string_view field;
  OutputKind kind;
  std::string_view file;  // its name in memory
};
constexpr MemoryOutput kMemoryOutputs[] = {{"trace", OutputKind::Trace, "run.trace"},
                                           {"audio", OutputKind::Audio, "run.wav"}};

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

std::string FileOrEmpty(const MemoryFiles& files, std::string_view path) {
  const std::string* bytes = files.Find(path);
  return bytes != nullptr ? *bytes : std::string();
}

// A field's value as a line shows it: text in quotes, as JavaScript writes it.
std::string Shown(const PageField& field) {
  return field.kind == PageField::Kind::Text ? fmt::format("'{}'", Quoted(field.value))
                                             : Quoted(field.value);
}

// The plan of the fields that name options by `names` (a row's run_field or link_field), but
// for those of the names in `more`, which the caller takes; a field of another name is refused
// as not `what`, with the names it could have (the rows', then `more`).
RunPlan PlanOfFields(const std::vector<PageField>& fields, std::string_view RunOption::*names,
                     std::string_view what, const std::vector<std::string_view>& more) {
  const NoFiles no_files;
  PlanBuilder builder(no_files);
  for (const PageField& field : fields) {
    if (std::find(more.begin(), more.end(), field.name) != more.end()) {
      continue;
    }
    const RunOption* option = RunOptionByField(names, field.name);
    if (option == nullptr) {
      std::vector<std::string_view> known = RunOptionFields(names);
      known.insert(known.end(), more.begin(), more.end());
      throw PlanRefusal(
          fmt::format("{}: not {} ({})", Echoed(field.name), what, fmt::join(known, ", ")));
    }
    if (field.kind != PageField::Kind::Text && field.kind != PageField::Kind::Number) {
      throw PlanRefusal(fmt::format("{}: {} is not text or a number", field.name, Shown(field)));
    }
    builder.Give(*option, field.value);
  }
  RunPlan plan = builder.Finish();
  if (plan.real_chip) {
    throw PlanRefusal(fmt::format("--opl {}: the page has no serial line",
                                  Echoed(std::string(kRealChipPrefix) + plan.real_chip->string())));
  }
  return plan;
}

}  // namespace

RunPlan RunPlanOf(const std::vector<PageField>& fields) {
  std::vector<std::string_view> output_fields;
  for (const MemoryOutput& output : kMemoryOutputs) {
    output_fields.push_back(output.field);
  }
  RunPlan plan = PlanOfFields(fields, &RunOption::run_field, "an option of run()", output_fields);
  for (const MemoryOutput& output : kMemoryOutputs) {
    for (const PageField& field : fields) {
      if (field.name != output.field) {
        continue;
      }
      if (field.kind != PageField::Kind::Boolean) {
        throw PlanRefusal(fmt::format("{}: {} is not true or false", field.name, Shown(field)));
      }
      if (field.value == "true") {
        plan.outputs.push_back({&OutputOf(output.kind), output.file, {}});
      }
    }
  }
  return plan;
}

PageRunResult RunInPage(const std::vector<PageField>& fields) {
  const RunPlan plan = RunPlanOf(fields);
  MemoryFiles files;
  ScriptedKeyboard typist(plan.keys, ScriptedRunStops(plan.keys, plan.stops));
  Session session(plan, typist, /*pacer=*/nullptr, files.opener());
  const int status = session.Finish(session.Run());
  const auto file_of = [&](OutputKind kind) {
    for (const MemoryOutput& output : kMemoryOutputs) {
      if (output.kind == kind) {
        return FileOrEmpty(files, output.file);
      }
    }
    return std::string();
  };
  PageRunResult result{status, {}, file_of(OutputKind::Trace), file_of(OutputKind::Audio)};
  if (session.program_ended()) {
    result.screen = DumpTextScreen(session.pc().final_text_screen());
  }
  return result;
}

std::vector<PageField> LinkFields(std::string_view fragment) {
  std::vector<PageField> fields;
  std::size_t at = 0;
  while (at < fragment.size()) {
    const std::size_t end = std::min(fragment.find('&', at), fragment.size());
    const std::string_view field = fragment.substr(at, end - at);
    at = end + 1;
    if (field.empty()) {
      continue;
    }
    const std::size_t equals = std::min(field.find('='), field.size());
    fields.push_back({PercentDecoded(field.substr(0, equals)),
                      PercentDecoded(field.substr(std::min(equals + 1, field.size())))});
  }
  return fields;
}

RunPlan LinkPlan(std::string_view fragment) {
  return PlanOfFields(LinkFields(fragment), &RunOption::link_field, "a field of a link", {});
}

LinkSummary SummaryOf(std::string_view fragment) {
  const RunPlan plan = LinkPlan(fragment);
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

std::string LinkOf(std::string_view fragment, std::string_view keys) {
  // A key script written one item a line (as --record-keys writes it) as one line of items;
  // where one of its keys is the comma itself, the lines are kept.
  std::string items(keys);
  while (!items.empty() && items.back() == '\n') {
    items.pop_back();
  }
  if (items.find(":,") == std::string::npos) {
    std::replace(items.begin(), items.end(), '\n', ',');
  }
  // The link's fields as they were given, its keys last: those given.
  const std::string_view keys_field = RunOptionByName("--keys")->link_field;
  std::string link;
  const auto add = [&link](std::string_view name, std::string_view value) {
    link += fmt::format("{}{}={}", link.empty() ? "" : "&", PercentEncoded(name),
                        PercentEncoded(value));
  };
  for (const PageField& field : LinkFields(fragment)) {
    if (field.name != keys_field) {
      add(field.name, field.value);
    }
  }
  if (!items.empty()) {
    add(keys_field, items);
  }
  return link;
}

}  // namespace host

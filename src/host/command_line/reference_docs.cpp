#include "host/command_line/reference_docs.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <vector>

#include "host/command_line/command_line.h"
#include "host/command_line/front_ends.h"
#include "host/interactive/hotkeys.h"
#include "host/plan/key_script_syntax.h"
#include "host/plan/run_options.h"
#include "host/platform/messages.h"
#include "host/recorders/outputs.h"
#include "host/run/version.h"
#include "machine/opl_core.h"

namespace host {
namespace {

using Parts = std::map<std::string_view, std::function<std::string()>>;

// The source with each line that names a part ("<comment>generated: options") replaced by it.
std::string WithParts(std::string_view source, std::string_view comment, const Parts& parts) {
  const std::string marker = std::string(comment) + "generated: ";
  std::string out;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    const std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (!line.starts_with(marker)) {
      out.append(line).append("\n");
      continue;
    }
    const std::string_view name = line.substr(marker.size());
    const auto part = parts.find(name);
    if (part == parts.end()) {
      throw ReferenceSourceError(fmt::format("no part named '{}'", Quoted(name)));
    }
    out += part->second();
  }
  return out;
}

// The manual's own words on options, after their help: each block of roff after a comment line
// ".\\" about --OPTION", to the next comment or section. Gives them by option, and the source
// without them.
using Abouts = std::map<std::string, std::string, std::less<>>;
std::pair<std::string, Abouts> WithoutAbouts(std::string_view source) {
  constexpr std::string_view kAbout = ".\\\" about ";
  std::string rest;
  Abouts abouts;
  std::string* about = nullptr;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    const std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (line.starts_with(kAbout)) {
      about = &abouts[std::string(line.substr(kAbout.size()))];
    } else if (line.starts_with(".\\\"") || line.starts_with(".S")) {
      about = nullptr;
    }
    if (about == nullptr) {
      rest.append(line).append("\n");
    } else if (!line.starts_with(kAbout)) {
      about->append(line).append("\n");
    }
  }
  return {rest, abouts};
}

// An option of the command line as the references show it.
struct ShownOption {
  std::string_view name;
  std::string_view placeholder;  // "" for a flag
  std::string_view section;
  std::string_view help;
  const RunOption* row = nullptr;
};

// In the order of --help: the front ends, the options of a run, the command line's own.
std::vector<ShownOption> ShownOptions() {
  std::vector<ShownOption> options;
  for (const FrontEnd& front_end : FrontEnds()) {
    options.push_back({front_end.option, "", kFrontEndsSection, front_end.description});
  }
  for (const RunOption& option : RunOptions()) {
    options.push_back({option.name, option.placeholder, option.section, option.help, &option});
  }
  options.push_back({kListAudioDevices.name, "", kFrontEndsSection, kListAudioDevices.help});
  return options;
}

// The sections in the order in which --help first names them.
std::vector<std::string_view> Sections(const std::vector<ShownOption>& options) {
  std::vector<std::string_view> sections;
  for (const ShownOption& option : options) {
    if (std::find(sections.begin(), sections.end(), option.section) == sections.end()) {
      sections.push_back(option.section);
    }
  }
  return sections;
}

// --- the manual page --------------------------------------------------------------------

bool IsOptionCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Plain text as roff sets it: a backslash and a hyphen escaped, a line that would start with a
// request's dot kept as text.
std::string RoffPlain(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
  }
  if (out.starts_with('.') || out.starts_with('\'')) {
    out.insert(0, "\\&");
  }
  return out;
}

// The same, with the options it names (--speed) in bold.
std::string Roff(std::string_view text) {
  std::string out;
  std::size_t plain = 0;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text.compare(i, 2, "--") != 0 || text[i + 2] < 'a' || text[i + 2] > 'z' ||
        (i > 0 && IsOptionCharacter(text[i - 1]))) {
      continue;
    }
    std::size_t end = i + 2;
    while (end < text.size() && IsOptionCharacter(text[end])) {
      ++end;
    }
    out += fmt::format("{}\\fB{}\\fR", RoffPlain(text.substr(plain, i - plain)),
                       RoffPlain(text.substr(i, end - i)));
    plain = end;
    i = end - 1;
  }
  return out + RoffPlain(text.substr(plain));
}

// An option's name, and its placeholder, as the head of a tagged paragraph.
std::string RoffHead(std::string_view name, std::string_view placeholder) {
  return placeholder.empty()
             ? fmt::format(".B {}\n", RoffPlain(name))
             : fmt::format(".BI {} \" {}\"\n", RoffPlain(name), RoffPlain(placeholder));
}

std::string ManualOptions(Abouts& abouts) {
  const std::vector<ShownOption> options = ShownOptions();
  std::string out;
  for (const std::string_view section : Sections(options)) {
    out += fmt::format(".SS {}\n", Roff(section));
    for (const ShownOption& option : options) {
      if (option.section != section) {
        continue;
      }
      out +=
          fmt::format(".TP\n{}{}.\n", RoffHead(option.name, option.placeholder), Roff(option.help));
      if (const auto about = abouts.find(option.name); about != abouts.end()) {
        out += about->second;
        abouts.erase(about);
      }
      if (option.row != nullptr && option.row->names == RunOption::Names::Core) {
        out += ".RS\n";
        for (const machine::OplCoreType& core : machine::OplCoreTypes()) {
          out += fmt::format(".TP\n.B {}\n{}.\n", Roff(core.name), Roff(core.description));
        }
        out += ".RE\n";
      }
    }
  }
  if (!abouts.empty()) {
    throw ReferenceSourceError(
        fmt::format("words about '{}', which is no option", Quoted(abouts.begin()->first)));
  }
  return out;
}

std::string ManualOutputs() {
  std::string out;
  std::vector<std::string_view> streaming;
  for (const OutputType& type : OutputTypes()) {
    std::vector<std::string> says;
    switch (type.target) {
      case OutputType::Target::File:
        says.emplace_back("A file");
        break;
      case OutputType::Target::FileAtMoment:
        says.emplace_back("A file at a moment, any number of them");
        break;
      case OutputType::Target::Folder:
        says.emplace_back("A folder, a file a frame");
        break;
    }
    if (type.extension_chooses_format) {
      says.push_back(
          fmt::format("its name ending in {}, which chooses the format",
                      ListNames({type.extensions.begin(), type.extensions.end()}, "or")));
    } else if (!type.extensions.empty()) {
      says.push_back(fmt::format("usually {}", type.extensions.front()));
    }
    if (type.streams) {
      says.emplace_back("or - for standard output");
      streaming.push_back(type.option);
    }
    if (!type.needs_program.empty()) {
      says.push_back(fmt::format("made by the {} program", type.needs_program));
    }
    out += fmt::format(".TP\n{}{}\n", RoffHead(type.option, type.placeholder()),
                       Roff(fmt::format("{}.", fmt::join(says, ", "))));
  }
  out += fmt::format(".PP\n{}\n",
                     Roff(fmt::format("Standard output takes one of {} at a time, and none while "
                                      "it is a terminal; the final text screen then stays off it.",
                                      ListNames(streaming, "and"))));
  return out;
}

// A hotkey as a person reads it: its chord ("Ctrl+F6") and what it does, where.
std::pair<std::string, std::string> HotkeyShown(const HotkeyRow& row) {
  constexpr std::pair<LiveFrontEnd, std::string_view> kWhere[] = {
      {LiveFrontEnd::Window, "window"},
      {LiveFrontEnd::Page, "page"},
      {LiveFrontEnd::Terminal, "terminal"}};
  std::vector<std::string_view> where;
  for (const auto& [front_end, name] : kWhere) {
    if (TakesHotkey(row, front_end)) {
      where.push_back(name);
    }
  }
  return {ChordText(row.chord), fmt::format("{} ({})", row.does, fmt::join(where, ", "))};
}

std::string ManualHotkeys() {
  std::string out;
  for (const HotkeyRow& row : Hotkeys()) {
    const auto [chord, does] = HotkeyShown(row);
    out += fmt::format(".TP\n.B {}\n{}\n", Roff(chord), Roff(does));
  }
  return out;
}

std::string ManualPageFields() {
  std::string out;
  for (const RunOption& option : RunOptions()) {
    if (option.run_field.empty() && option.link_field.empty()) {
      continue;
    }
    std::vector<std::string> names;
    if (!option.run_field.empty()) {
      names.push_back(fmt::format("\\fB{}\\fR in run()", Roff(option.run_field)));
    }
    if (!option.link_field.empty()) {
      names.push_back(fmt::format("\\fB{}\\fR in a link", Roff(option.link_field)));
    }
    out += fmt::format(".TP\n{}{}\n", RoffHead(option.name, ""), fmt::join(names, ", "));
  }
  return out;
}

// --- the bash completion ----------------------------------------------------------------

// A word as bash reads it back exactly: in single quotes.
std::string ShellWord(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string ShellWords(const std::vector<std::string_view>& words) {
  std::vector<std::string> quoted;
  for (const std::string_view word : words) {
    quoted.push_back(ShellWord(word));
  }
  return fmt::format("{}", fmt::join(quoted, " "));
}

// What completes an option's value: a call of the completion's own functions.
std::string ValueCompletion(const RunOption& option) {
  using Names = RunOption::Names;
  switch (option.names) {
    case Names::Nothing:
      return "";
    case Names::File:
      if (option.output != nullptr && option.output->extension_chooses_format) {
        return fmt::format("_fmnoise_files '' {}", ShellWords({option.output->extensions.begin(),
                                                               option.output->extensions.end()}));
      }
      return "_fmnoise_files ''";
    case Names::Folder:
      return "_fmnoise_folders";
    case Names::KeyScript:
      return "if [[ $_fmnoise_current == @* ]]; then _fmnoise_files @; fi";
    case Names::Core: {
      std::vector<std::string_view> cores;
      for (const machine::OplCoreType& core : machine::OplCoreTypes()) {
        cores.push_back(core.name);
      }
      return fmt::format("_fmnoise_cores {} {}", ShellWord(kRealChipPrefix), ShellWords(cores));
    }
    case Names::AudioDevice:
      return "_fmnoise_audio_devices";
  }
  return "";
}

std::string CompletionValues() {
  // The options of each completion, in the table's order of their first.
  std::vector<std::pair<std::string, std::vector<std::string_view>>> cases;
  for (const RunOption& option : RunOptions()) {
    if (option.shape == RunOption::Shape::Flag) {
      continue;
    }
    const std::string completion = ValueCompletion(option);
    const auto same = std::find_if(cases.begin(), cases.end(),
                                   [&](const auto& c) { return c.first == completion; });
    if (same == cases.end()) {
      cases.push_back({completion, {option.name}});
    } else {
      same->second.push_back(option.name);
    }
  }
  std::string out;
  for (const auto& [completion, names] : cases) {
    out += fmt::format("    {})\n", fmt::join(names, "|"));
    if (!completion.empty()) {
      out += fmt::format("      {}\n", completion);
    }
    out += "      return ;;\n";
  }
  return out;
}

std::string CompletionOptions() {
  std::vector<std::string_view> names = {"--help", "--version"};
  for (const ShownOption& option : ShownOptions()) {
    names.push_back(option.name);
  }
  return fmt::format("  _fmnoise_offer {}\n", ShellWords(names));
}

}  // namespace

std::string ManualPage(std::string_view source) {
  // Not a structured binding: a lambda below takes the words by reference.
  std::pair<std::string, Abouts> split = WithoutAbouts(source);
  Abouts& abouts = split.second;
  return WithParts(split.first, ".\\\" ",
                   {{"title",
                     [] {
                       // And the strings that the words about the options use.
                       return fmt::format(
                           ".TH FMNOISE 1 \"\" \"{}\" \"User Commands\"\n.ds key-names {}\n.ds "
                           "default-core {}\n",
                           RoffPlain(kVersionText), RoffPlain(KeyNamesText()),
                           RoffPlain(machine::DefaultOplCore().name));
                     }},
                    {"synopsis",
                     [] {
                       std::vector<std::string> front_ends;
                       for (const FrontEnd& front_end : FrontEnds()) {
                         front_ends.push_back(Roff(front_end.option));
                       }
                       return fmt::format(".B fmnoise\n[{}]\n[\\fIOPTION\\fR]...\n",
                                          fmt::join(front_ends, " | "));
                     }},
                    {"options", [&abouts] { return ManualOptions(abouts); }},
                    {"outputs", ManualOutputs},
                    {"hotkeys", ManualHotkeys},
                    {"page fields", ManualPageFields}});
}

std::string BashCompletion(std::string_view source) {
  return WithParts(source, "# ", {{"values", CompletionValues}, {"options", CompletionOptions}});
}

}  // namespace host

// The lists that the manual page, the bash completion, the README and the page's script keep
// by hand, against the tables they come from: the options (front ends, the run's options and
// outputs), the cores, the hotkeys, and the page's numbers for the hotkeys and the outputs. A
// name that a table lacks fails, and so does a row that a list misses.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/command_line/front_ends.h"
#include "host/interactive/hotkeys.h"
#include "host/plan/run_options.h"
#include "host/recorders/outputs.h"
#include "host/web/page_keys.h"
#include "machine/opl_core.h"

namespace {

using Names = std::set<std::string>;

std::string SourceFile(const std::string& name) {
  std::ifstream file(std::string(FMNOISE_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_TRUE(file) << name;
  return text.str();
}

// The manual page's text with its escaped hyphens plain.
std::string ManualText() {
  return std::regex_replace(SourceFile("share/fmnoise.1"), std::regex(R"(\\-)"), "-");
}

Names Matches(const std::string& text, const std::string& pattern, int group = 0) {
  Names names;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    names.insert((*it)[group].str());
  }
  return names;
}

// The part of text from the first match of `from` to the first match of `to` after it.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  std::smatch start;
  EXPECT_TRUE(std::regex_search(text, start, std::regex(from))) << from;
  const std::string rest = start.suffix();
  std::smatch end;
  return std::regex_search(rest, end, std::regex(to)) ? std::string(end.prefix()) : rest;
}

Names EveryOption() {
  Names names;
  for (const host::FrontEnd& front_end : host::FrontEnds()) {
    names.insert(std::string(front_end.option));
  }
  for (const host::RunOption& option : host::RunOptions()) {
    names.insert(std::string(option.name));
  }
  return names;
}

Names Cores() {
  Names names;
  for (const machine::OplCoreType& core : machine::OplCoreTypes()) {
    names.insert(std::string(core.name));
  }
  return names;
}

Names Chords() {
  Names names;
  for (const host::HotkeyRow& row : host::Hotkeys()) {
    names.insert(std::string(row.chord));
  }
  return names;
}

// The options a text names, but for those that every program has (--help, --version) and the
// other programs' options it quotes.
Names OptionsNamed(const std::string& text, const Names& others) {
  Names named = Matches(text, "--[a-z][a-z-]*");
  for (const std::string& name : others) {
    named.erase(name);
  }
  named.erase("--help");
  named.erase("--version");
  return named;
}

TEST(Lists, TheManualCompletionAndReadmeNameEveryOptionAndNoOther) {
  const Names options = EveryOption();
  EXPECT_EQ(OptionsNamed(ManualText(), {}), options) << "share/fmnoise.1";
  const std::string completion = SourceFile("share/fmnoise.bash-completion");
  EXPECT_EQ(OptionsNamed(completion, {}), options) << "share/fmnoise.bash-completion";
  // The options completed as words, and the value options each with their own completion.
  const std::string words = Between(completion, R"(compgen -W "--help)", R"(")");
  EXPECT_EQ(OptionsNamed("--help" + words, {}), options) << "the options completed";
  Names with_values;
  for (const host::RunOption& option : host::RunOptions()) {
    if (option.shape != host::RunOption::Shape::Flag) {
      with_values.insert(std::string(option.name));
    }
  }
  Names cased;
  for (const std::string& arm : Matches(completion, R"(\n\s*(--[a-z|-]+)\))", 1)) {
    for (const std::string& name : Matches(arm, "--[a-z-]+")) {
      cased.insert(name);
    }
  }
  EXPECT_EQ(cased, with_values) << "the completion's values";
  EXPECT_EQ(OptionsNamed(SourceFile("README.md"), {"--build", "--install", "--prefix"}), options)
      << "README.md";
}

TEST(Lists, TheCoresAreTheCoreTablesWhereverTheyAreListed) {
  Names completed =
      Matches(Between(SourceFile("share/fmnoise.bash-completion"), R"(--opl\))", "return"),
              R"re(compgen -W "([^"]*)")re", 1);
  ASSERT_EQ(completed.size(), 1u);
  std::istringstream words(*completed.begin());
  Names completed_cores{std::istream_iterator<std::string>(words), {}};
  EXPECT_TRUE(completed_cores.erase("serial:")) << "the completion offers serial:";
  EXPECT_EQ(completed_cores, Cores()) << "share/fmnoise.bash-completion";
  EXPECT_EQ(Matches(Between(ManualText(), R"(\.BI --opl)", R"(\.TP)"), R"(\\fB([a-z]+)\\f)", 1),
            Cores())
      << "share/fmnoise.1";
  EXPECT_EQ(Matches(Between(SourceFile("README.md"), "- `--opl CORE`", "\n- `"), "`([a-z]+)`", 1),
            Cores())
      << "README.md";
}

TEST(Lists, TheHotkeysAreTheHotkeyTablesWhereverTheyAreListed) {
  // Ctrl+\ is the terminal's, which switches the PC off.
  const std::string chord = R"((?:Alt|Ctrl|Shift)\+[A-Za-z0-9]+)";
  EXPECT_EQ(Matches(Between(ManualText(), R"(\.SH KEYS)", R"(\.SH )"), chord), Chords())
      << "share/fmnoise.1";
  EXPECT_EQ(Matches(Between(SourceFile("README.md"), "## Keys", "\n## "), chord), Chords())
      << "README.md";
}

TEST(Lists, ThePagesNumbersAreThoseOfTheModulesTables) {
  const std::string page = SourceFile("web/page.js");
  std::smatch hotkeys;
  ASSERT_TRUE(std::regex_search(page, hotkeys, std::regex(R"(const kHotkeys = \[([^\]]*)\])")));
  std::vector<std::string> actions;
  const std::string listed = hotkeys[1];
  const std::regex quoted("'([A-Za-z]+)'");
  for (auto it = std::sregex_iterator(listed.begin(), listed.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    actions.push_back((*it)[1].str());
  }
  EXPECT_EQ(actions, std::vector<std::string>(std::begin(host::kPageHotkeyActions),
                                              std::end(host::kPageHotkeyActions)));
  const std::pair<const char*, host::OutputKind> outputs[] = {{"kAudio", host::OutputKind::Audio},
                                                              {"kVgm", host::OutputKind::Vgm}};
  for (const auto& [name, kind] : outputs) {
    EXPECT_EQ(Matches(page, std::string("const ") + name + " = ([0-9]+);", 1),
              Names{std::to_string(static_cast<int>(kind))})
        << name;
  }
}

}  // namespace

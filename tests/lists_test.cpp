// The lists that the manual page, the bash completion, the README and the page's script keep
// by hand, against the tables they come from: the options (front ends, the run's options and
// outputs), the cores, the hotkeys, and the page's numbers for the hotkeys and the outputs. A
// name that a table lacks fails, and so does a row that a list misses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "host/command_line/command_line.h"
#include "host/command_line/front_ends.h"
#include "host/interactive/hotkeys.h"
#include "host/plan/run_options.h"
#include "host/recorders/outputs.h"
#include "host/web/page_keys.h"
#include "machine/bios_keys.h"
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

// The manual page's text with its escaped hyphens and backslashes plain (\- and \e).
std::string ManualText() {
  const std::string text = SourceFile("share/fmnoise.1");
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (text[at] == '\\' && (next == '-' || next == 'e')) {
      plain += next == 'e' ? '\\' : '-';
      ++at;
    } else {
      plain += text[at];
    }
  }
  return plain;
}

// The part of text after the first `from`, up to the first `to` after it.
std::string Between(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t start = text.find(from);
  EXPECT_NE(start, std::string::npos) << from;
  if (start == std::string::npos) {
    return {};
  }
  const std::size_t begin = start + from.size();
  return text.substr(begin, text.find(to, begin) - begin);
}

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsWordOf(char c, std::string_view more) {
  return IsLower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         more.find(c) != std::string_view::npos;
}

// Every `prefix` followed by at least one character of a word (letters, digits and `more`),
// with the word, the prefix kept when `keep` is true, and `suffix` after it when one is given.
Names Words(const std::string& text, std::string_view prefix, std::string_view more, bool keep,
            std::string_view suffix = {}) {
  Names names;
  for (std::size_t at = text.find(prefix); at != std::string::npos;
       at = text.find(prefix, at + 1)) {
    std::size_t end = at + prefix.size();
    while (end < text.size() && IsWordOf(text[end], more)) {
      ++end;
    }
    const std::size_t begin = at + prefix.size();
    if (end == begin || text.compare(end, suffix.size(), suffix) != 0) {
      continue;
    }
    names.insert(text.substr(keep ? at : begin, end - (keep ? at : begin)));
  }
  return names;
}

// The option names of a text: "--" and a lower-case word.
Names Options(const std::string& text) {
  Names names;
  for (const std::string& word : Words(text, "--", "-", true)) {
    if (IsLower(word[2])) {
      names.insert(word);
    }
  }
  return names;
}

// The lower-case words of a text between `open` and `close`: `nuked`, \fBnuked\fR.
Names Quoted(const std::string& text, std::string_view open, std::string_view close) {
  Names names;
  for (const std::string& word : Words(text, open, "", false, close)) {
    if (std::all_of(word.begin(), word.end(), IsLower)) {
      names.insert(word);
    }
  }
  return names;
}

// The chords a text names: modifiers joined by '+' (Ctrl+Alt+), then a key's name (Enter, F5)
// or one of the characters '=', '-' and '\\' that the volume's and the terminal's chords end in.
Names Chords(const std::string& text) {
  constexpr std::string_view kModifiers[] = {"Alt+", "Ctrl+", "Shift+"};
  const auto modifier_at = [&](std::size_t at) -> std::size_t {
    for (const std::string_view modifier : kModifiers) {
      if (text.compare(at, modifier.size(), modifier) == 0) {
        return modifier.size();
      }
    }
    return 0;
  };
  Names names;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at > 0 && (IsWordOf(text[at - 1], "") || text[at - 1] == '+')) {
      continue;  // inside a word or a chord
    }
    std::size_t end = at;
    while (const std::size_t length = modifier_at(end)) {
      end += length;
    }
    const std::size_t key = end;
    while (end < text.size() && IsWordOf(text[end], "")) {
      ++end;
    }
    if (end == key && key < text.size() &&
        (text[key] == '=' || text[key] == '-' || text[key] == '\\')) {
      ++end;
    }
    if (key > at && end > key) {
      names.insert(text.substr(at, end - at));
    }
  }
  return names;
}

Names EveryOption() {
  Names names;
  for (const host::FrontEnd& front_end : host::FrontEnds()) {
    names.insert(std::string(front_end.option));
  }
  for (const host::RunOption& option : host::RunOptions()) {
    names.insert(std::string(option.name));
  }
  names.insert(std::string(host::kListAudioDevices.name));
  return names;
}

Names Cores() {
  Names names;
  for (const machine::OplCoreType& core : machine::OplCoreTypes()) {
    names.insert(std::string(core.name));
  }
  return names;
}

// The chords of the window's and the terminal's hotkeys, which the manual and the README's
// keys name (the page's are its buttons').
Names HotkeyChords() {
  Names names;
  for (const host::HotkeyRow& row : host::Hotkeys()) {
    if (host::TakesHotkey(row, host::LiveFrontEnd::Window) ||
        host::TakesHotkey(row, host::LiveFrontEnd::Terminal)) {
      names.insert(host::ChordText(row.chord));
    }
  }
  return names;
}

// The options a text names, but for those that every program has (--help, --version) and the
// other programs' options it quotes.
Names OptionsNamed(const std::string& text, const Names& others) {
  Names named = Options(text);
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
  EXPECT_EQ(OptionsNamed(Between(completion, "compgen -W \"--help", "\""), {}), options)
      << "the options completed";
  Names with_values;
  for (const host::RunOption& option : host::RunOptions()) {
    if (option.shape != host::RunOption::Shape::Flag) {
      with_values.insert(std::string(option.name));
    }
  }
  Names cased;
  std::istringstream lines(completion);
  for (std::string line; std::getline(lines, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.starts_with("--") && line.ends_with(")") && line.find(' ') == std::string::npos) {
      cased.merge(Options(line));
    }
  }
  EXPECT_EQ(cased, with_values) << "the completion's values";
  EXPECT_EQ(OptionsNamed(SourceFile("README.md"), {"--build", "--install", "--list", "--prefix"}),
            options)
      << "README.md";
}

TEST(Lists, TheCoresAreTheCoreTablesWhereverTheyAreListed) {
  const std::string completed = Between(
      Between(SourceFile("share/fmnoise.bash-completion"), "--opl)", "return"), "-W \"", "\"");
  std::istringstream words(completed);
  Names completed_cores{std::istream_iterator<std::string>(words), {}};
  EXPECT_TRUE(completed_cores.erase("serial:")) << "the completion offers serial:";
  EXPECT_EQ(completed_cores, Cores()) << "share/fmnoise.bash-completion";
  EXPECT_EQ(Quoted(Between(ManualText(), ".BI --opl", ".TP"), "\\fB", "\\f"), Cores())
      << "share/fmnoise.1";
  EXPECT_EQ(Quoted(Between(SourceFile("README.md"), "- `--opl CORE`", "\n- `"), "`", "`"), Cores())
      << "README.md";
}

TEST(Lists, TheHotkeysAreTheHotkeyTablesWhereverTheyAreListed) {
  EXPECT_EQ(Chords(Between(ManualText(), ".SH KEYS", ".SH ")), HotkeyChords()) << "share/fmnoise.1";
  EXPECT_EQ(Chords(Between(SourceFile("README.md"), "## Keys", "\n## ")), HotkeyChords())
      << "README.md";
}

// Each of the page's hotkeys has a button, which names the hotkey's chords as the table does
// ("Alt+Enter or F11").
TEST(Lists, ThePagesButtonsNameTheChordsOfThePagesHotkeys) {
  const std::string page = SourceFile("web/page.js");
  const std::string html = SourceFile("web/index.html");
  for (const host::PageHotkeyAction& action : host::kPageHotkeyActions) {
    SCOPED_TRACE(std::string(action.action));
    std::vector<std::string> chords;
    for (const host::HotkeyRow& row : host::Hotkeys()) {
      if (row.hotkey == action.hotkey && host::TakesHotkey(row, host::LiveFrontEnd::Page)) {
        chords.push_back(host::ChordText(row.chord));
      }
    }
    ASSERT_FALSE(chords.empty());
    std::string named = chords.front();
    for (std::size_t i = 1; i < chords.size(); ++i) {
      named += " or " + chords[i];
    }
    const std::string click =
        "').addEventListener('click', actions." + std::string(action.action) + ")";
    const std::size_t at = page.find(click);
    ASSERT_NE(at, std::string::npos);
    const std::size_t id_at = page.rfind("element('", at) + std::string("element('").size();
    const std::string id = page.substr(id_at, at - id_at);
    const std::string button = Between(html, "<button id=\"" + id + "\"", ">");
    EXPECT_EQ(Between(button, "title=\"", "\""), named) << id;
  }
}

// The key names a text lists after "or a name: ", up to the first item that is more than a name
// ("Ctrl- and a letter"), its line breaks and indents read as one space.
std::vector<std::string> KeyNamesListed(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  text.erase(
      std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      text.end());
  const std::string list = Between(text, "or a name: ", ";");
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t comma = std::min(list.find(", ", at), list.size());
    const std::string item = list.substr(at, comma - at);
    if (item.find(' ') != std::string::npos) {
      // Ctrl-C is also Ctrl and a letter.
      if (item.starts_with("Ctrl- and a letter")) {
        names.push_back("Ctrl-C");
      }
      break;
    }
    names.push_back(item);
    at = comma + 2;
  }
  return names;
}

// The BIOS's key names as the lists give them: F1 to F12 as F1-F12.
std::vector<std::string> KeyNamesOfTheTable() {
  std::vector<std::string> names;
  for (const std::string_view name : machine::KeyNames()) {
    if (name == "F1") {
      names.push_back("F1-F12");
    } else if (!(name.size() > 1 && name[0] == 'F' && name[1] >= '0' && name[1] <= '9')) {
      names.emplace_back(name);
    }
  }
  return names;
}

TEST(Lists, TheKeyNamesAreTheBiosTablesWhereverTheyAreListed) {
  const std::vector<std::string> table = KeyNamesOfTheTable();
  const auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(KeyNamesListed(host::ReadCommandLine({"--help"}).message), table) << "--help";
  EXPECT_EQ(sorted(KeyNamesListed(ManualText())), sorted(table)) << "share/fmnoise.1";
  EXPECT_EQ(sorted(KeyNamesListed(SourceFile("README.md"))), sorted(table)) << "README.md";
}

TEST(Lists, ThePagesNumbersAreThoseOfTheModulesTables) {
  const std::string page = SourceFile("web/page.js");
  const std::string listed = Between(page, "const kHotkeys = [", "]");
  std::vector<std::string> actions;
  for (std::size_t at = listed.find('\''); at != std::string::npos;
       at = listed.find('\'', listed.find('\'', at + 1) + 1)) {
    actions.push_back(listed.substr(at + 1, listed.find('\'', at + 1) - at - 1));
  }
  std::vector<std::string> module_actions;
  for (const host::PageHotkeyAction& action : host::kPageHotkeyActions) {
    module_actions.emplace_back(action.action);
  }
  EXPECT_EQ(actions, module_actions);
  const std::pair<const char*, host::OutputKind> outputs[] = {{"kAudio", host::OutputKind::Audio},
                                                              {"kVgm", host::OutputKind::Vgm}};
  for (const auto& [name, kind] : outputs) {
    EXPECT_EQ(Between(page, std::string("const ") + name + " = ", ";"),
              std::to_string(static_cast<int>(kind)))
        << name;
  }
}

}  // namespace

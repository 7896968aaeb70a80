// What is still written by hand beside the tables: the README's, the page's and the manual
// page's prose may name options, but only the command line's, and the README lists none of the
// tables (the hotkeys, the cores, the key names): --help and the manual page, made from the tables,
// do. The page's script numbers the hotkeys and the recorded outputs as the module's tables do.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

// The text with roff's escaped hyphens plain.
std::string Unescaped(std::string text) {
  for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) {
    text.erase(at, 1);
  }
  return text;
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

bool IsOptionCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The option names of a text: "--" and a lower-case word, not inside another word.
Names OptionsNamed(const std::string& text) {
  Names names;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() && IsOptionCharacter(text[end])) {
      ++end;
    }
    if (end > at + 2 && text[at + 2] >= 'a' && text[at + 2] <= 'z' &&
        (at == 0 || !IsOptionCharacter(text[at - 1]))) {
      names.insert(text.substr(at, end - at));
    }
  }
  return names;
}

Names CommandLineOptions() {
  Names names = {"--help", "--version", std::string(host::kListAudioDevices.name)};
  for (const host::FrontEnd& front_end : host::FrontEnds()) {
    names.insert(std::string(front_end.option));
  }
  for (const host::RunOption& option : host::RunOptions()) {
    names.insert(std::string(option.name));
  }
  return names;
}

TEST(Lists, TheProseNamesOnlyTheCommandLinesOptions) {
  // The other programs' options that the texts quote.
  const Names others = {"--build", "--install", "--prefix", "--list"};
  const Names options = CommandLineOptions();
  for (const char* file :
       {"README.md", "share/fmnoise.1.in", "share/fmnoise.bash-completion.in", "web/index.html"}) {
    for (const std::string& named : OptionsNamed(Unescaped(SourceFile(file)))) {
      EXPECT_TRUE(options.contains(named) || others.contains(named)) << file << ": " << named;
    }
  }
}

TEST(Lists, TheReadmeListsNoneOfTheTables) {
  const std::string readme = SourceFile("README.md");
  for (const host::HotkeyRow& row : host::Hotkeys()) {
    const std::string chord = host::ChordText(row.chord);
    EXPECT_EQ(readme.find(chord), std::string::npos) << "a hotkey: " << chord;
  }
  for (const machine::OplCoreType& core : machine::OplCoreTypes()) {
    EXPECT_EQ(readme.find(fmt::format("`{}`", core.name)), std::string::npos)
        << "a core: " << core.name;
  }
  for (const std::string_view name : {"Ctrl-Break", "Keypad5", "PgDn"}) {
    EXPECT_EQ(readme.find(name), std::string::npos) << "a key name: " << name;
  }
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

TEST(Lists, ThePagesNumbersAreThoseOfTheModulesTables) {
  const std::string page = SourceFile("web/page.js");
  const std::size_t start = page.find("const kHotkeys = [");
  ASSERT_NE(start, std::string::npos);
  const std::string listed = page.substr(start, page.find(']', start) - start);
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
    const std::string declared = std::string("const ") + name + " = ";
    const std::size_t at = page.find(declared);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(page.substr(at + declared.size(), page.find(';', at) - at - declared.size()),
              std::to_string(static_cast<int>(kind)))
        << name;
  }
}

}  // namespace

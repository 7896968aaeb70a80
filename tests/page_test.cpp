// The web page's room where it is plain C++: its keys against the window's (and the BIOS
// chords against the terminal's too), its memory files, and its headless run against the
// binary's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/plan/key_script_syntax.h"
#include "host/terminal/terminal_input.h"
#include "host/web/memory_sink.h"
#include "host/web/page_keys.h"
#include "host/web/page_run.h"
#include "host/window/sdl_keys.h"
#include "machine/bios_keys.h"
#include "run_binary.h"

namespace {

using host::PageHotkey;
using host::PageKeyEvent;
using machine::BiosKey;

SDL_KeyboardEvent SdlKeyDown(SDL_Keycode key, Uint16 modifiers) {
  SDL_KeyboardEvent event{};
  event.type = SDL_KEYDOWN;
  event.keysym.sym = key;
  event.keysym.mod = modifiers;
  return event;
}

// The same key pressed in the window and on the page.
struct SameKey {
  SDL_Keycode sdl;
  Uint16 modifiers;
  PageKeyEvent page;
};

TEST(PageKeys, KeysWithoutATextOfTheirOwnAreTheWindowsBiosKeys) {
  const std::vector<SameKey> keys = {
      {SDLK_ESCAPE, KMOD_NONE, {"Escape", "Escape"}},
      {SDLK_RETURN, KMOD_NONE, {"Enter", "Enter"}},
      {SDLK_KP_ENTER, KMOD_NONE, {"Enter", "NumpadEnter"}},
      {SDLK_TAB, KMOD_NONE, {"Tab", "Tab"}},
      {SDLK_BACKSPACE, KMOD_NONE, {"Backspace", "Backspace"}},
      {SDLK_UP, KMOD_NONE, {"ArrowUp", "ArrowUp"}},
      {SDLK_RIGHT, KMOD_SHIFT, {.key = "ArrowRight", .code = "ArrowRight", .shift = true}},
      {SDLK_UP, KMOD_LCTRL, {.key = "ArrowUp", .code = "ArrowUp", .ctrl = true}},
      {SDLK_F1, KMOD_LALT, {.key = "F1", .code = "F1", .alt = true}},
      {SDLK_TAB, KMOD_LSHIFT, {.key = "Tab", .code = "Tab", .shift = true}},
      {SDLK_RETURN, KMOD_RCTRL, {.key = "Enter", .code = "Enter", .ctrl = true}},
      {SDLK_1, KMOD_LALT, {.key = "1", .code = "Digit1", .alt = true}},
      {SDLK_PAGEDOWN, KMOD_NONE, {"PageDown", "PageDown"}},
      {SDLK_DELETE, KMOD_NONE, {"Delete", "Delete"}},
      {SDLK_F1, KMOD_NONE, {"F1", "F1"}},
      {SDLK_F12, KMOD_NONE, {"F12", "F12"}},
      {SDLK_ESCAPE, KMOD_LCTRL, {.key = "Escape", .code = "Escape", .ctrl = true}},
      {SDLK_c, KMOD_LCTRL, {.key = "c", .code = "KeyC", .ctrl = true}},
      {SDLK_z, KMOD_RCTRL, {.key = "Z", .code = "KeyZ", .ctrl = true}},
      {SDLK_k, KMOD_LALT, {.key = "k", .code = "KeyK", .alt = true}},
      {SDLK_x, KMOD_LALT | KMOD_LSHIFT, {.key = "X", .code = "KeyX", .alt = true}},
      {SDLK_PAUSE, KMOD_LCTRL, {.key = "Cancel", .code = "Pause", .ctrl = true}},
  };
  for (const SameKey& key : keys) {
    SCOPED_TRACE(std::string(key.page.key));
    const std::optional<BiosKey> window = host::KeyForKeyDown(SdlKeyDown(key.sdl, key.modifiers));
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(host::KeyFor(key.page), window);
  }
}

// The chords and keypad keys of the BIOS tables, from each front end: a key press in the
// window, a keydown on the page, the bytes a terminal sends (empty where a terminal sends
// another key's bytes for it: Ctrl+[ is ESC, Ctrl+\\ switches the PC off, Ctrl+Space and
// Ctrl+2 are one NUL, Ctrl+Backspace and Ctrl+Enter send what Backspace and Ctrl+J send; and
// where the window or the page takes the chord for a hotkey, no key).
TEST(FrontEndKeys, EveryFrontEndTypesTheBiosCodesOfTheChordsAndTheKeypad) {
  const struct {
    BiosKey bios;
    std::optional<SDL_KeyboardEvent> window;
    std::optional<PageKeyEvent> page;
    std::string terminal;
  } cases[] = {
      {{0x1B, 0x1A},
       SdlKeyDown(SDLK_LEFTBRACKET, KMOD_LCTRL),
       PageKeyEvent{.key = "[", .code = "BracketLeft", .ctrl = true},
       ""},
      {{0x1D, 0x1B},
       SdlKeyDown(SDLK_RIGHTBRACKET, KMOD_LCTRL),
       PageKeyEvent{.key = "]", .code = "BracketRight", .ctrl = true},
       "\x1D"},
      {{0x1C, 0x2B},
       SdlKeyDown(SDLK_BACKSLASH, KMOD_RCTRL),
       PageKeyEvent{.key = "\\", .code = "Backslash", .ctrl = true},
       ""},
      {{0x1E, 0x07},
       SdlKeyDown(SDLK_6, KMOD_LCTRL | KMOD_LSHIFT),
       PageKeyEvent{.key = "^", .code = "Digit6", .ctrl = true, .shift = true},
       "\x1E"},
      {{0x00, 0x03},
       SdlKeyDown(SDLK_2, KMOD_LCTRL),
       PageKeyEvent{.key = "2", .code = "Digit2", .ctrl = true},
       std::string(1, '\0')},
      {{0x1F, 0x0C},
       SdlKeyDown(SDLK_MINUS, KMOD_LCTRL),
       PageKeyEvent{.key = "-", .code = "Minus", .ctrl = true},
       "\x1F"},
      {{0x20, 0x39},
       SdlKeyDown(SDLK_SPACE, KMOD_LCTRL),
       PageKeyEvent{.key = " ", .code = "Space", .ctrl = true},
       ""},
      {{0x20, 0x39},
       SdlKeyDown(SDLK_SPACE, KMOD_LALT),
       PageKeyEvent{.key = " ", .code = "Space", .alt = true},
       "\x1B "},
      {{0x7F, 0x0E},
       SdlKeyDown(SDLK_BACKSPACE, KMOD_LCTRL),
       PageKeyEvent{.key = "Backspace", .code = "Backspace", .ctrl = true},
       ""},
      {{0x00, 0x0E},
       SdlKeyDown(SDLK_BACKSPACE, KMOD_LALT),
       PageKeyEvent{.key = "Backspace", .code = "Backspace", .alt = true},
       "\x1B\x7F"},
      {{0x00, 0xA5},
       SdlKeyDown(SDLK_TAB, KMOD_LALT),
       PageKeyEvent{.key = "Tab", .code = "Tab", .alt = true},
       "\x1B\t"},
      {{0x00, 0x1C}, std::nullopt, std::nullopt, "\x1B\r"},  // Alt+Enter: full screen
      // The keypad with NumLock off.
      {{0x00, 0x48},
       SdlKeyDown(SDLK_KP_8, KMOD_NONE),
       PageKeyEvent{"ArrowUp", "Numpad8"},
       "\x1B[A"},
      {{0x00, 0x47}, SdlKeyDown(SDLK_KP_7, KMOD_NONE), PageKeyEvent{"Home", "Numpad7"}, "\x1B[H"},
      {{0x00, 0x4C}, SdlKeyDown(SDLK_KP_5, KMOD_NONE), PageKeyEvent{"Clear", "Numpad5"}, "\x1B[E"},
      {{0x00, 0x8F},
       SdlKeyDown(SDLK_KP_5, KMOD_LCTRL),
       PageKeyEvent{.key = "Clear", .code = "Numpad5", .ctrl = true},
       "\x1B[1;5E"},
      {{0x00, 0x51},
       SdlKeyDown(SDLK_KP_3, KMOD_NONE),
       PageKeyEvent{"PageDown", "Numpad3"},
       "\x1B[6~"},
      {{0x00, 0x52},
       SdlKeyDown(SDLK_KP_0, KMOD_NONE),
       PageKeyEvent{"Insert", "Numpad0"},
       "\x1B[2~"},
      {{0x00, 0x53},
       SdlKeyDown(SDLK_KP_PERIOD, KMOD_NONE),
       PageKeyEvent{"Delete", "NumpadDecimal"},
       "\x1B[3~"},
      {{0x00, 0x77},
       SdlKeyDown(SDLK_KP_7, KMOD_LCTRL),
       PageKeyEvent{.key = "Home", .code = "Numpad7", .ctrl = true},
       "\x1B[1;5H"},
  };
  for (const auto& c : cases) {
    const std::string name = machine::NameOfKey(c.bios).value_or("?");
    SCOPED_TRACE(name);
    // The key script's name reads back to the same key word.
    EXPECT_EQ(machine::KeyForName(name), c.bios);
    if (c.window) {
      EXPECT_EQ(host::KeyForKeyDown(*c.window), c.bios);
    }
    if (c.page) {
      EXPECT_EQ(host::KeyFor(*c.page), c.bios);
    }
    if (!c.terminal.empty()) {
      host::TerminalInput input;
      EXPECT_EQ(input.Feed(c.terminal, true).keys, std::vector<BiosKey>{c.bios});
    }
  }
  // With NumLock on the keypad types digits as text, no key press of its own.
  EXPECT_FALSE(host::KeyForKeyDown(SdlKeyDown(SDLK_KP_8, KMOD_NUM)));
}

TEST(PageKeys, CharactersAndChordsBecomeTheBiosKeys) {
  const struct {
    PageKeyEvent event;
    std::optional<BiosKey> key;
  } cases[] = {
      {{"K", "KeyK"}, BiosKey{'K', 0x25}},
      {{"k", "KeyK"}, BiosKey{'k', 0x25}},
      {{" ", "Space"}, BiosKey{0x20, 0x39}},
      {{"?", "Slash"}, BiosKey{'?', 0x35}},
      // A layout's own letters on the US key they sit on: the character is typed.
      {{"z", "KeyY"}, BiosKey{'z', 0x2C}},
      {{.key = "c", .code = "KeyC", .ctrl = true}, BiosKey{0x03, 0x2E}},
      // Chords take the layout's letter, or the place's where the chord types none.
      {{.key = "z", .code = "KeyY", .ctrl = true}, BiosKey{0x1A, 0x2C}},
      {{.key = "\xC3\xA6", .code = "KeyQ", .alt = true}, BiosKey{0x00, 0x10}},
      // AltGr types characters: not a chord.
      {{.key = "@", .code = "KeyQ", .ctrl = true, .alt = true, .alt_graph = true},
       BiosKey{'@', 0x03}},
      // What the PC's keyboard has not: characters outside ASCII, modifiers alone, chords of
      // Ctrl or Alt with a character key that is no letter.
      {{"\xC3\xA9", "Digit2"}, std::nullopt},
      {{"Shift", "ShiftLeft"}, std::nullopt},
      {{.key = "1", .code = "Digit1", .ctrl = true}, std::nullopt},
      {{"Unidentified", ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.event.key) + " " + std::string(c.event.code));
    EXPECT_EQ(host::KeyFor(c.event), c.key);
  }
}

TEST(PageKeys, TheHotkeysAreTheWindowsAndF11) {
  const struct {
    PageKeyEvent event;
    std::optional<PageHotkey> hotkey;
  } cases[] = {
      {{.key = "Enter", .code = "Enter", .alt = true}, PageHotkey::FullScreen},
      {{"F11", "F11"}, PageHotkey::FullScreen},
      {{.key = "F5", .code = "F5", .ctrl = true}, PageHotkey::Screenshot},
      {{.key = "F6", .code = "F6", .ctrl = true}, PageHotkey::AudioRecording},
      {{.key = "F7", .code = "F7", .ctrl = true}, PageHotkey::VgmCapture},
      {{.key = "Pause", .code = "Pause", .alt = true}, PageHotkey::Pause},
      {{.key = "F8", .code = "F8", .ctrl = true}, PageHotkey::Inspector},
      {{"F8", "F8"}, std::nullopt},
      {{"F5", "F5"}, std::nullopt},
      {{"Enter", "Enter"}, std::nullopt},
      {{.key = "Cancel", .code = "Pause", .ctrl = true}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.event.key));
    EXPECT_EQ(host::HotkeyFor(c.event), c.hotkey);
  }
}

TEST(MemoryFiles, KeepACommittedFileWithItsHeaderRewrittenAndDropAnUncommittedOne) {
  host::MemoryFiles files;
  const host::SinkOpener open = files.opener();
  std::unique_ptr<host::ByteSink> kept = open("kept.bin");
  kept->Write("HEADxxxx");
  kept->Write("data");
  kept->WriteAt(4, "1234");
  EXPECT_EQ(kept->size(), 12u);
  EXPECT_EQ(kept->Commit(), std::nullopt);
  open("dropped.bin")->Write("bytes");
  ASSERT_NE(files.Find("kept.bin"), nullptr);
  EXPECT_EQ(*files.Find("kept.bin"), "HEAD1234data");
  EXPECT_EQ(files.Find("dropped.bin"), nullptr);
}

TEST(PageRun, RefusesWhatThePageCannotHave) {
  const std::pair<std::vector<host::PageField>, std::string> cases[] = {
      {{{"opl", "serial:/dev/ttyACM0"}}, "--opl serial:/dev/ttyACM0: the page has no serial line"},
      {{{"keys", "@keys.txt"}},
       "--keys @keys.txt: cannot read the key script file: the page has no files; give the key "
       "script itself"},
  };
  for (const auto& [fields, line] : cases) {
    try {
      host::RunInPage(fields);
      ADD_FAILURE() << "accepted: " << line;
    } catch (const host::PlanRefusal& e) {
      EXPECT_EQ(e.what(), line);
    }
  }
}

TEST(PageRun, GivesWhatTheHeadlessBinaryWritesToItsFilesAndStandardOutput) {
  const std::filesystem::path folder = testing_support::TestFolder("page-run");
  const std::string keys = "p3:K,p40:P,1s:k,p90:X,2s:Enter";
  const testing_support::RunResult binary = testing_support::RunFmnoise(
      {"--headless", "--opl", "mame", "--speed", "4", "--keys", keys, "--trace",
       (folder / "run.trace").string(), "--audio", (folder / "run.wav").string()},
      folder);
  using Kind = host::PageField::Kind;
  const host::PageRunResult page = host::RunInPage({{"speed", "4", Kind::Number},
                                                    {"opl", "mame"},
                                                    {"keys", keys},
                                                    {"trace", "true", Kind::Boolean},
                                                    {"audio", "true", Kind::Boolean}});
  EXPECT_EQ(page.status, binary.status);
  EXPECT_EQ(page.screen, binary.out);
  EXPECT_EQ(page.trace, testing_support::ReadFile(folder / "run.trace"));
  EXPECT_EQ(page.wav, testing_support::ReadFile(folder / "run.wav"));
  const host::PageRunResult plain =
      host::RunInPage({{"seconds", "300ms"}, {"audio", "false", Kind::Boolean}});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.trace.empty());
  EXPECT_TRUE(plain.wav.empty());
  std::filesystem::remove_all(folder);
}

TEST(PageLink, ItsFieldsArePercentDecoded) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const host::PageField& field :
       host::LinkFields("core=mame&speed=2.5&&keys=1s:K%2C2s:%20,p9:Shift-Tab+&sp%65ed")) {
    EXPECT_EQ(field.kind, host::PageField::Kind::Text);
    fields.emplace_back(field.name, field.value);
  }
  EXPECT_EQ(
      fields,
      (std::vector<std::pair<std::string, std::string>>{
          {"core", "mame"}, {"speed", "2.5"}, {"keys", "1s:K,2s: ,p9:Shift-Tab+"}, {"speed", ""}}));
}

TEST(PageLink, TheLinkOfAPlayGivesBackItsFieldsAndTheKeysItWasGivenExactly) {
  // Keys as --record-keys writes them, one a line; the comma and the space are keys too.
  const struct {
    std::string recorded;
    std::string link;
    std::string keys;  // as the link gives them back
  } cases[] = {
      {"p3:K\np40:%\n1.5s:Enter\n", "core=woody&speed=0.5&keys=p3:K,p40:%25,1.5s:Enter",
       "p3:K,p40:%,1.5s:Enter"},
      {"p3:,\np4: \n", "core=woody&speed=0.5&keys=p3:,%0Ap4:%20", "p3:,\np4: "},
      {"", "core=woody&speed=0.5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    // The link's own keys give way to those the play was given.
    EXPECT_EQ(host::LinkOf("core=woody&keys=1s:K&speed=0.5", c.recorded), c.link);
    const host::RunPlan back = host::LinkPlan(c.link);
    EXPECT_EQ(back.opl->name, "woody");
    EXPECT_EQ(back.speed, 0.5);
    EXPECT_EQ(back.keys.keys.size(), host::ParseKeyScript(c.recorded).keys.size());
    EXPECT_EQ(back.keys.keys.size(), host::ParseKeyScript(c.keys).keys.size());
  }
}

}  // namespace

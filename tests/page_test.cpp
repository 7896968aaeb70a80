// The web page's room where it is plain C++: its keys against the window's, its memory files,
// and its headless run against the binary's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/run/key_script.h"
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

TEST(PageRun, BadOptionsAreRefusedWithALineThatNamesTheOption) {
  const struct {
    host::PageRunOptions options;
    std::string starts;
  } cases[] = {
      {{.seconds = "soon"}, "seconds: 'soon'"},
      {{.seconds = "p40"}, "seconds: 'p40'"},
      {{.passes = 0.5}, "passes: 0.5"},
      {{.passes = 0}, "passes: 0"},
      {{.speed = 0}, "speed: 0"},
      {{.opl = "ymf262"}, "opl: 'ymf262' is not an emulator core (nuked, mame, woody)"},
      {{.keys = "p5:Foo"}, "keys: item 1 'p5:Foo'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.starts);
    try {
      host::RunInPage(c.options);
      ADD_FAILURE() << "accepted";
    } catch (const host::PageRunError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.starts.size()), c.starts);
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
  const host::PageRunResult page =
      host::RunInPage({.speed = 4, .opl = "mame", .keys = keys, .trace = true, .audio = true});
  EXPECT_EQ(page.status, binary.status);
  EXPECT_EQ(page.screen, binary.out);
  EXPECT_EQ(page.trace, testing_support::ReadFile(folder / "run.trace"));
  EXPECT_EQ(page.wav, testing_support::ReadFile(folder / "run.wav"));
  const host::PageRunResult plain = host::RunInPage({.seconds = "300ms"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(plain.trace.empty());
  EXPECT_TRUE(plain.wav.empty());
  std::filesystem::remove_all(folder);
}

TEST(PageLink, ItsFieldsAreTheRunsOptionsPercentDecodedAndAStrangerIsRefused) {
  const host::PageRunOptions read =
      host::LinkOptions("core=mame&speed=2.5&&keys=1s:K%2C2s:%20,p9:Shift-Tab");
  EXPECT_EQ(read.opl, "mame");
  EXPECT_EQ(read.speed, 2.5);
  EXPECT_EQ(read.keys, "1s:K,2s: ,p9:Shift-Tab");
  EXPECT_EQ(read.seconds, "");
  EXPECT_FALSE(read.passes);
  for (const auto& [fragment, line] : std::vector<std::pair<std::string, std::string>>{
           {"speed=fast", "speed: 'fast' is not a number"},
           {"speed=", "speed: '' is not a number"},
           {"seconds=3", "'seconds' is not a field of a link (core, speed, keys)"},
       }) {
    SCOPED_TRACE(fragment);
    try {
      host::LinkOptions(fragment);
      ADD_FAILURE() << "accepted";
    } catch (const host::PageRunError& e) {
      EXPECT_EQ(e.what(), line);
    }
  }
}

TEST(PageLink, TheLinkOfAPlayGivesBackItsCoreSpeedAndKeysExactly) {
  const host::RunPlan plan = host::PagePlan({.speed = 0.5, .opl = "woody"});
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
    EXPECT_EQ(host::LinkOf(plan, c.recorded), c.link);
    const host::PageRunOptions back = host::LinkOptions(c.link);
    EXPECT_EQ(back.opl, "woody");
    EXPECT_EQ(back.speed, 0.5);
    EXPECT_EQ(back.keys, c.keys);
    EXPECT_EQ(host::PagePlan(back).keys.keys.size(), host::ParseKeyScript(c.recorded).keys.size());
  }
}

}  // namespace

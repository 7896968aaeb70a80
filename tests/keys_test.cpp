// The keys of every front end against the BIOS's tables (pc_keyboard.h): the BIOS's own model,
// the window's key presses, the page's KeyboardEvents; and each row of the hotkeys' table as the
// front ends that take it read its chord.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/interactive/hotkeys.h"
#include "host/plan/key_script_syntax.h"
#include "host/terminal/terminal_input.h"
#include "host/web/page_keys.h"
#include "host/window/sdl_keys.h"
#include "machine/bios_keys.h"
#include "pc_keyboard.h"

namespace {

using host::KeyPress;
using machine::BiosKey;
using machine::Modifiers;
using testing_support::Held;
using testing_support::PcChord;

Modifiers ModifiersOf(Held held) {
  return {held == Held::Shift || held == Held::AltShift, held == Held::Ctrl,
          held == Held::Alt || held == Held::AltShift};
}

// The US layout's characters of the character keys, unshifted and shifted.
constexpr std::string_view kPlain = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
constexpr std::string_view kShifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";

char Shifted(char plain) {
  return kShifted[kPlain.find(plain)];
}

// The hotkey whose chord a chord of the table is, in that front end.
std::optional<host::Hotkey> HotkeyOfChord(const PcChord& chord, host::LiveFrontEnd front_end) {
  return host::HotkeyFor({chord.key, ModifiersOf(chord.held)}, front_end);
}

TEST(BiosKeys, EveryChordOfTheKeyboardIsTheKeyWordOfTheBiosTablesAndHasAName) {
  const std::vector<PcChord> chords = testing_support::PcChords();
  ASSERT_EQ(chords.size(), 384u);  // 337 cells of the tables, Alt+Shift on 47 character keys
  for (const PcChord& chord : chords) {
    SCOPED_TRACE(Describe(chord));
    EXPECT_EQ(machine::KeyForName(chord.key, ModifiersOf(chord.held)), chord.word);
    // A recording names the whole key word, and the name reads back to it.
    const std::optional<std::string> name = machine::NameOfKey(chord.word);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(host::ScriptKey(*name), chord.word) << *name;
  }
  // Where the tables give nothing, nothing.
  for (const testing_support::PcKeyRow& row : testing_support::kPcKeyRows) {
    const std::pair<Held, int> cells[] = {{Held::None, row.normal},
                                          {Held::Shift, row.shift},
                                          {Held::Ctrl, row.ctrl},
                                          {Held::Alt, row.alt}};
    for (const auto& [held, word] : cells) {
      if (word == testing_support::kNoKey) {
        EXPECT_EQ(machine::KeyForName(row.key, ModifiersOf(held)), std::nullopt)
            << HeldName(held) << row.key;
      }
    }
  }
  // NumLock on: the keypad's digit keys type their digits, and Shift gives the cursor keys.
  EXPECT_EQ(machine::KeyForName("Keypad7", {.num_lock = true}), (BiosKey{'7', 0x47}));
  EXPECT_EQ(machine::KeyForName("Keypad7", {.shift = true, .num_lock = true}),
            (BiosKey{0x00, 0x47}));
  EXPECT_EQ(machine::KeyForName("Keypad/", {.num_lock = true}), (BiosKey{'/', 0x35}));
}

// Whatever a front end can make of a key press, with any shift keys and NumLock, has a name
// that reads back to it: a key recording never loses a key.
TEST(BiosKeys, EveryKeyWordOfAKeyPressHasANameThatReadsBackToIt) {
  for (const testing_support::PcKeyRow& row : testing_support::kPcKeyRows) {
    for (int held = 0; held < 16; ++held) {
      const Modifiers modifiers{(held & 1) != 0, (held & 2) != 0, (held & 4) != 0, (held & 8) != 0};
      const std::optional<BiosKey> word = machine::KeyForName(row.key, modifiers);
      if (!word) {
        continue;
      }
      const std::optional<std::string> name = machine::NameOfKey(*word);
      ASSERT_TRUE(name.has_value()) << row.key << " " << held;
      EXPECT_EQ(host::ScriptKey(*name), word) << row.key << " " << held << " " << *name;
    }
  }
}

// SDL's key symbols of the keys that type no character.
const std::map<std::string, SDL_Keycode>& SdlKeycodes() {
  static const std::map<std::string, SDL_Keycode> keycodes = {
      {"Esc", SDLK_ESCAPE},
      {"F1", SDLK_F1},
      {"F2", SDLK_F2},
      {"F3", SDLK_F3},
      {"F4", SDLK_F4},
      {"F5", SDLK_F5},
      {"F6", SDLK_F6},
      {"F7", SDLK_F7},
      {"F8", SDLK_F8},
      {"F9", SDLK_F9},
      {"F10", SDLK_F10},
      {"F11", SDLK_F11},
      {"F12", SDLK_F12},
      {"PrtSc", SDLK_PRINTSCREEN},
      {"ScrollLock", SDLK_SCROLLLOCK},
      {"Pause", SDLK_PAUSE},
      {"Backspace", SDLK_BACKSPACE},
      {"Tab", SDLK_TAB},
      {"Enter", SDLK_RETURN},
      {"Space", SDLK_SPACE},
      {"Ins", SDLK_INSERT},
      {"Home", SDLK_HOME},
      {"PgUp", SDLK_PAGEUP},
      {"Del", SDLK_DELETE},
      {"End", SDLK_END},
      {"PgDn", SDLK_PAGEDOWN},
      {"Up", SDLK_UP},
      {"Left", SDLK_LEFT},
      {"Down", SDLK_DOWN},
      {"Right", SDLK_RIGHT},
      {"Keypad/", SDLK_KP_DIVIDE},
      {"Keypad*", SDLK_KP_MULTIPLY},
      {"Keypad-", SDLK_KP_MINUS},
      {"Keypad+", SDLK_KP_PLUS},
      {"Keypad7", SDLK_KP_7},
      {"Keypad8", SDLK_KP_8},
      {"Keypad9", SDLK_KP_9},
      {"Keypad4", SDLK_KP_4},
      {"Keypad5", SDLK_KP_5},
      {"Keypad6", SDLK_KP_6},
      {"Keypad1", SDLK_KP_1},
      {"Keypad2", SDLK_KP_2},
      {"Keypad3", SDLK_KP_3},
      {"KeypadEnter", SDLK_KP_ENTER},
      {"Keypad0", SDLK_KP_0},
      {"Keypad.", SDLK_KP_PERIOD},
  };
  return keycodes;
}

SDL_KeyboardEvent SdlKeyDown(const std::string& key, Modifiers held) {
  SDL_KeyboardEvent event{};
  event.type = SDL_KEYDOWN;
  event.keysym.sym = key.size() == 1 ? static_cast<SDL_Keycode>(key[0]) : SdlKeycodes().at(key);
  event.keysym.mod =
      static_cast<Uint16>((held.shift ? KMOD_LSHIFT : 0) | (held.ctrl ? KMOD_LCTRL : 0) |
                          (held.alt ? KMOD_LALT : 0) | (held.num_lock ? KMOD_NUM : 0));
  return event;
}

// What the window makes of a key press: a hotkey, or the key word typed (by the press, or by
// the text that SDL sends after it, which is the US layout's character here).
struct WindowTyped {
  std::optional<host::Hotkey> hotkey;
  std::optional<BiosKey> key;
};
WindowTyped WindowTypes(const SDL_KeyboardEvent& event) {
  const std::optional<KeyPress> press = host::KeyPressOf(event);
  if (!press) {
    return {};
  }
  if (host::TypedAsText(*press)) {
    const char plain = press->key[0];
    return {std::nullopt,
            machine::KeyForCharacter(press->modifiers.shift ? Shifted(plain) : plain)};
  }
  if (const auto hotkey = host::HotkeyFor(*press, host::LiveFrontEnd::Window)) {
    return {hotkey, std::nullopt};
  }
  return {std::nullopt, machine::KeyForName(press->key, press->modifiers)};
}

TEST(WindowKeys, EveryChordOfTheKeyboardIsTheBiosKeyWordOrTheWindowsHotkey) {
  for (const PcChord& chord : testing_support::PcChords()) {
    SCOPED_TRACE(Describe(chord));
    const WindowTyped typed = WindowTypes(SdlKeyDown(chord.key, ModifiersOf(chord.held)));
    if (const auto hotkey = HotkeyOfChord(chord, host::LiveFrontEnd::Window)) {
      EXPECT_EQ(typed.hotkey, hotkey);
      EXPECT_EQ(typed.key, std::nullopt);
    } else {
      EXPECT_EQ(typed.key, chord.word);
    }
  }
  // NumLock on: the keypad's digits with its scan codes (SDL's text of them is not typed).
  EXPECT_EQ(WindowTypes(SdlKeyDown("Keypad8", {.num_lock = true})).key, (BiosKey{'8', 0x48}));
  EXPECT_EQ(WindowTypes(SdlKeyDown("Keypad8", {.shift = true, .num_lock = true})).key,
            (BiosKey{0x00, 0x48}));
}

// KeyboardEvent code values (UI Events) of the keys, and the key values of those that type no
// character, as Chromium gives them on a US layout with NumLock off.
struct PagePlace {
  const char* code;
  const char* key;  // "" for a character key
};
const std::map<std::string, PagePlace>& PagePlaces() {
  static const std::map<std::string, PagePlace> places = [] {
    std::map<std::string, PagePlace> m = {
        {"Esc", {"Escape", "Escape"}},
        {"PrtSc", {"PrintScreen", "PrintScreen"}},
        {"ScrollLock", {"ScrollLock", "ScrollLock"}},
        {"Pause", {"Pause", "Pause"}},
        {"Backspace", {"Backspace", "Backspace"}},
        {"Tab", {"Tab", "Tab"}},
        {"Enter", {"Enter", "Enter"}},
        {"Space", {"Space", " "}},
        {"Ins", {"Insert", "Insert"}},
        {"Home", {"Home", "Home"}},
        {"PgUp", {"PageUp", "PageUp"}},
        {"Del", {"Delete", "Delete"}},
        {"End", {"End", "End"}},
        {"PgDn", {"PageDown", "PageDown"}},
        {"Up", {"ArrowUp", "ArrowUp"}},
        {"Left", {"ArrowLeft", "ArrowLeft"}},
        {"Down", {"ArrowDown", "ArrowDown"}},
        {"Right", {"ArrowRight", "ArrowRight"}},
        {"Keypad/", {"NumpadDivide", "/"}},
        {"Keypad*", {"NumpadMultiply", "*"}},
        {"Keypad-", {"NumpadSubtract", "-"}},
        {"Keypad+", {"NumpadAdd", "+"}},
        {"Keypad7", {"Numpad7", "Home"}},
        {"Keypad8", {"Numpad8", "ArrowUp"}},
        {"Keypad9", {"Numpad9", "PageUp"}},
        {"Keypad4", {"Numpad4", "ArrowLeft"}},
        {"Keypad5", {"Numpad5", "Clear"}},
        {"Keypad6", {"Numpad6", "ArrowRight"}},
        {"Keypad1", {"Numpad1", "End"}},
        {"Keypad2", {"Numpad2", "ArrowDown"}},
        {"Keypad3", {"Numpad3", "PageDown"}},
        {"KeypadEnter", {"NumpadEnter", "Enter"}},
        {"Keypad0", {"Numpad0", "Insert"}},
        {"Keypad.", {"NumpadDecimal", "Delete"}},
        {"`", {"Backquote", ""}},
        {"-", {"Minus", ""}},
        {"=", {"Equal", ""}},
        {"[", {"BracketLeft", ""}},
        {"]", {"BracketRight", ""}},
        {"\\", {"Backslash", ""}},
        {";", {"Semicolon", ""}},
        {"'", {"Quote", ""}},
        {",", {"Comma", ""}},
        {".", {"Period", ""}},
        {"/", {"Slash", ""}},
    };
    static const std::vector<std::string> codes = [] {
      std::vector<std::string> c;
      for (int i = 1; i <= 12; ++i) {
        c.push_back(fmt::format("F{}", i));
      }
      for (char d = '0'; d <= '9'; ++d) {
        c.push_back(fmt::format("Digit{}", d));
      }
      for (char l = 'a'; l <= 'z'; ++l) {
        c.push_back(fmt::format("Key{}", static_cast<char>(l - 'a' + 'A')));
      }
      return c;
    }();
    for (int i = 0; i < 12; ++i) {
      m[codes[i]] = {codes[i].c_str(), codes[i].c_str()};
    }
    for (int i = 0; i < 10; ++i) {
      m[std::string(1, static_cast<char>('0' + i))] = {codes[12 + i].c_str(), ""};
    }
    for (int i = 0; i < 26; ++i) {
      m[std::string(1, static_cast<char>('a' + i))] = {codes[22 + i].c_str(), ""};
    }
    return m;
  }();
  return places;
}

// The keydown of a chord as Chromium on a US layout gives it: Shift changes a character key's
// character and turns the keypad's cursor keys into its digits (NumLock off).
host::PageKeyEvent PageKeyDown(const std::string& key, Modifiers held, std::string& storage) {
  const PagePlace& place = PagePlaces().at(key);
  storage = place.key;
  if (storage.empty()) {
    storage = std::string(1, held.shift ? Shifted(key[0]) : key[0]);
  }
  const char last = key.back();
  if (key.starts_with("Keypad") && key.size() == 7 && (std::isdigit(last) || last == '.') &&
      held.shift) {
    storage = std::string(1, last);
  }
  return {storage, place.code, held.ctrl, held.alt, held.shift, false, held.num_lock};
}

TEST(PageKeys, EveryChordOfTheKeyboardIsTheBiosKeyWordOrThePagesHotkey) {
  for (const PcChord& chord : testing_support::PcChords()) {
    SCOPED_TRACE(Describe(chord));
    std::string storage;
    const host::PageKeyEvent event = PageKeyDown(chord.key, ModifiersOf(chord.held), storage);
    const std::optional<KeyPress> press = host::KeyPressOf(event);
    ASSERT_TRUE(press.has_value());
    if (const auto hotkey = HotkeyOfChord(chord, host::LiveFrontEnd::Page)) {
      EXPECT_EQ(host::HotkeyFor(*press, host::LiveFrontEnd::Page), hotkey);
    } else {
      EXPECT_EQ(host::HotkeyFor(*press, host::LiveFrontEnd::Page), std::nullopt);
      EXPECT_EQ(host::KeyFor(event), chord.word);
    }
  }
}

TEST(PageKeys, ALayoutsCharactersAndChordsAndWhatThePcHasNot) {
  const struct {
    host::PageKeyEvent event;
    std::optional<BiosKey> key;
  } cases[] = {
      // A layout's own letters on the US key they sit on: the character is typed.
      {{"z", "KeyY"}, BiosKey{'z', 0x2C}},
      // Chords take the layout's letter, or the place's where the chord types none (Option on
      // a Mac), and the place's character where it types none of the PC's.
      {{.key = "z", .code = "KeyY", .ctrl = true}, BiosKey{0x1A, 0x2C}},
      {{.key = "\xC3\xA6", .code = "KeyQ", .alt = true}, BiosKey{0x00, 0x10}},
      {{.key = "\xC2\xA1", .code = "Digit1", .alt = true}, BiosKey{0x00, 0x78}},
      // AltGr types characters: not a chord.
      {{.key = "@", .code = "KeyQ", .ctrl = true, .alt = true, .alt_graph = true},
       BiosKey{'@', 0x03}},
      // Browsers name Ctrl+Pause by what it does.
      {{.key = "Cancel", .code = "Pause", .ctrl = true}, BiosKey{0x00, 0x00}},
      // NumLock on: the keypad's digit with its scan code; with Shift held where the browser
      // gives the cursor key and says NumLock is off (as Windows does), the digit too.
      {{.key = "7", .code = "Numpad7", .num_lock = true}, BiosKey{'7', 0x47}},
      {{.key = "Home", .code = "Numpad7", .shift = true, .num_lock = true}, BiosKey{0x00, 0x47}},
      {{.key = "Home", .code = "Numpad7", .shift = true}, BiosKey{'7', 0x47}},
      // What the PC's keyboard has not: characters outside ASCII, modifiers alone, chords of
      // Ctrl with a character key that has no Ctrl code.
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

// A hotkey's chord as each front end receives it: SDL's key press, the page's keydown, the
// terminal's bytes (the legacy byte of a Ctrl chord, or the CSI u form of kitty's protocol).
struct ChordEvents {
  SDL_KeyboardEvent window;
  host::PageKeyEvent page;
  std::vector<std::string> terminal;
};
ChordEvents EventsOf(const host::Chord& chord, std::string& storage) {
  const std::string key(chord.key);
  ChordEvents events{
      SdlKeyDown(key, chord.modifiers), PageKeyDown(key, chord.modifiers, storage), {}};
  if (key.size() == 1) {
    const int mask = (chord.modifiers.shift ? 1 : 0) | (chord.modifiers.alt ? 2 : 0) |
                     (chord.modifiers.ctrl ? 4 : 0);
    events.terminal.push_back(fmt::format("\x1b[{};{}u", static_cast<int>(key[0]), mask + 1));
    if (chord.modifiers.ctrl && !chord.modifiers.alt && !chord.modifiers.shift) {
      events.terminal.push_back(std::string(1, static_cast<char>(key[0] - 0x40)));
    }
  }
  return events;
}

// Each row's chord is that row's hotkey in the front ends it names, and in no other: a binding
// that carried out another chord, or the chord in another front end, fails here.
TEST(Hotkeys, EachRowsChordIsItsHotkeyInTheFrontEndsThatTakeItAndNoOther) {
  ASSERT_FALSE(host::Hotkeys().empty());
  for (const host::HotkeyRow& row : host::Hotkeys()) {
    SCOPED_TRACE(host::HotkeyText(row));
    std::string storage;
    const ChordEvents events = EventsOf(row.chord, storage);
    const auto window = host::KeyPressOf(events.window);
    ASSERT_TRUE(window.has_value());
    EXPECT_FALSE(host::TypedAsText(*window));
    EXPECT_EQ(host::HotkeyFor(*window, host::LiveFrontEnd::Window) == row.hotkey,
              host::TakesHotkey(row, host::LiveFrontEnd::Window));
    const auto page = host::KeyPressOf(events.page);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(host::HotkeyFor(*page, host::LiveFrontEnd::Page) == row.hotkey,
              host::TakesHotkey(row, host::LiveFrontEnd::Page));
    for (const std::string& bytes : events.terminal) {
      host::TerminalInput input;
      const host::TerminalKeys keys = input.Feed(bytes, true);
      const bool taken = keys.hotkeys == std::vector<host::Hotkey>{row.hotkey};
      EXPECT_EQ(taken, host::TakesHotkey(row, host::LiveFrontEnd::Terminal)) << bytes.substr(1);
      if (taken) {
        EXPECT_TRUE(keys.keys.empty());  // a hotkey never reaches the program
      }
    }
  }
}

}  // namespace

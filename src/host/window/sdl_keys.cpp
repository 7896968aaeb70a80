#include "host/window/sdl_keys.h"

#include <array>

#include "machine/bios_keys.h"

namespace host {
namespace {

struct NamedSdlKey {
  SDL_Keycode sdl;
  const char* name;
};

constexpr std::array<NamedSdlKey, 27> kNamed{{
    {SDLK_ESCAPE, "Esc"},
    {SDLK_RETURN, "Enter"},
    {SDLK_KP_ENTER, "Enter"},
    {SDLK_TAB, "Tab"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_UP, "Up"},
    {SDLK_DOWN, "Down"},
    {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},
    {SDLK_HOME, "Home"},
    {SDLK_END, "End"},
    {SDLK_PAGEUP, "PgUp"},
    {SDLK_PAGEDOWN, "PgDn"},
    {SDLK_INSERT, "Ins"},
    {SDLK_DELETE, "Del"},
    {SDLK_F1, "F1"},
    {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},
    {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},
    {SDLK_F7, "F7"},
    {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},
    {SDLK_F10, "F10"},
    {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},
}};

// The keypad's keys with NumLock off: the grey keys' (and the 5's own) codes.
constexpr std::array<NamedSdlKey, 11> kKeypad{{
    {SDLK_KP_7, "Home"},
    {SDLK_KP_8, "Up"},
    {SDLK_KP_9, "PgUp"},
    {SDLK_KP_4, "Left"},
    {SDLK_KP_5, "Keypad5"},
    {SDLK_KP_6, "Right"},
    {SDLK_KP_1, "End"},
    {SDLK_KP_2, "Down"},
    {SDLK_KP_3, "PgDn"},
    {SDLK_KP_0, "Ins"},
    {SDLK_KP_PERIOD, "Del"},
}};

bool Ctrl(const SDL_KeyboardEvent& event) {
  return (event.keysym.mod & KMOD_CTRL) != 0;
}
bool Alt(const SDL_KeyboardEvent& event) {
  return (event.keysym.mod & KMOD_ALT) != 0;
}

}  // namespace

std::optional<Hotkey> HotkeyFor(const SDL_KeyboardEvent& event) {
  const SDL_Keycode key = event.keysym.sym;
  if (Alt(event) && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
    return Hotkey::FullScreen;
  }
  if (Ctrl(event) && key == SDLK_F5) {
    return Hotkey::Screenshot;
  }
  if (Ctrl(event) && key == SDLK_F6) {
    return Hotkey::AudioRecording;
  }
  if (Ctrl(event) && key == SDLK_F7) {
    return Hotkey::VgmCapture;
  }
  if (Ctrl(event) && key == SDLK_F8) {
    return Hotkey::Inspector;
  }
  if (Alt(event) && key == SDLK_PAUSE) {
    return Hotkey::Pause;
  }
  if (Ctrl(event) && Alt(event) && key == SDLK_EQUALS) {
    return Hotkey::VolumeUp;
  }
  if (Ctrl(event) && Alt(event) && key == SDLK_MINUS) {
    return Hotkey::VolumeDown;
  }
  return std::nullopt;
}

std::optional<machine::BiosKey> KeyForKeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keycode key = event.keysym.sym;
  if (Ctrl(event) && key == SDLK_PAUSE) {
    return machine::KeyForName("Ctrl-Break");
  }
  // Ctrl or Alt and a key with a character: its control code (Ctrl-C, Ctrl-[, Ctrl-2 ...), or 0
  // and the key's scan code, as a PC gives them (the text event of such a key is not typed).
  if (key >= SDLK_SPACE && key < SDLK_DELETE && Ctrl(event) != Alt(event)) {
    return Ctrl(event) ? machine::CtrlKeyForCharacter(static_cast<char>(key))
                       : machine::AltKeyForCharacter(static_cast<char>(key));
  }
  const bool shift = (event.keysym.mod & KMOD_SHIFT) != 0;
  const machine::Modifiers modifiers{shift, Ctrl(event), Alt(event)};
  // With NumLock on the keypad types its digits as text; with it off Shift does, and Alt spells
  // a character's code in decimal, which gives no key word of its own.
  if ((event.keysym.mod & KMOD_NUM) == 0 && !shift && !Alt(event)) {
    for (const NamedSdlKey& named : kKeypad) {
      if (named.sdl == key) {
        return machine::KeyForName(named.name, modifiers);
      }
    }
  }
  for (const NamedSdlKey& named : kNamed) {
    if (named.sdl == key) {
      return machine::KeyForName(named.name, modifiers);
    }
  }
  return std::nullopt;
}

}  // namespace host

#include "host/window/sdl_keys.h"

#include <array>

namespace host {
namespace {

struct NamedSdlKey {
  SDL_Keycode sdl;
  const char* name;
};

// The keys without a character of their own, and the space bar (whose text is dropped: its key
// word is the same whatever is held).
constexpr std::array<NamedSdlKey, 46> kNamed{{
    {SDLK_ESCAPE, "Esc"},
    {SDLK_RETURN, "Enter"},
    {SDLK_TAB, "Tab"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_SPACE, "Space"},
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
    {SDLK_PRINTSCREEN, "PrtSc"},
    {SDLK_SCROLLLOCK, "ScrollLock"},
    {SDLK_PAUSE, "Pause"},
    // SDL names the keypad's keys by their place, whatever NumLock makes them.
    {SDLK_KP_0, "Keypad0"},
    {SDLK_KP_1, "Keypad1"},
    {SDLK_KP_2, "Keypad2"},
    {SDLK_KP_3, "Keypad3"},
    {SDLK_KP_4, "Keypad4"},
    {SDLK_KP_5, "Keypad5"},
    {SDLK_KP_6, "Keypad6"},
    {SDLK_KP_7, "Keypad7"},
    {SDLK_KP_8, "Keypad8"},
    {SDLK_KP_9, "Keypad9"},
    {SDLK_KP_PERIOD, "Keypad."},
    {SDLK_KP_DIVIDE, "Keypad/"},
    {SDLK_KP_MULTIPLY, "Keypad*"},
    {SDLK_KP_MINUS, "Keypad-"},
    {SDLK_KP_PLUS, "Keypad+"},
    {SDLK_KP_ENTER, "KeypadEnter"},
}};

}  // namespace

std::optional<KeyPress> KeyPressOf(const SDL_KeyboardEvent& event) {
  const SDL_Keycode key = event.keysym.sym;
  const Uint16 mod = event.keysym.mod;
  const machine::Modifiers modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                                     (mod & KMOD_ALT) != 0, (mod & KMOD_NUM) != 0};
  for (const NamedSdlKey& named : kNamed) {
    if (named.sdl == key) {
      return KeyPress{named.name, modifiers};
    }
  }
  // A character key: SDL's key symbol is the layout's unshifted character.
  if (key > SDLK_SPACE && key < SDLK_DELETE) {
    return KeyPress{std::string(1, static_cast<char>(key)), modifiers};
  }
  return std::nullopt;
}

bool TypedAsText(const KeyPress& press) {
  return press.key.size() == 1 && !press.modifiers.ctrl && !press.modifiers.alt;
}

}  // namespace host

// SDL's keyboard events as key presses of a PC keyboard: the key by its name among the
// keyboard's keys (machine::KeyForName's), with the shift keys held and NumLock. The window
// asks the hotkeys' table whether a press is a hotkey; else the BIOS makes it a key word, but for
// a character key pressed without Ctrl or Alt, whose character comes as SDL's text (the
// layout's, CapsLock and dead keys respected) and is machine::KeyForCharacter's.
#pragma once

#include <SDL.h>

#include <optional>

#include "host/interactive/hotkeys.h"

namespace host {

// The key of a key press, or nothing for a key the PC's keyboard has not (a Windows key, a
// media key).
std::optional<KeyPress> KeyPressOf(const SDL_KeyboardEvent& event);

// Whether the press's key types a character that SDL's text event gives.
bool TypedAsText(const KeyPress& press);

}  // namespace host

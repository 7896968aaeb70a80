// How far the emulated PC of an interactive run may run ahead of what its sound output has
// played: the sound of a key press comes at most about this much (and a pass) later. The
// window, the terminal and the page keep the same margin.
#pragma once

#include <cstdint>

namespace host {

inline constexpr std::uint32_t kAheadMs = 30;

}  // namespace host

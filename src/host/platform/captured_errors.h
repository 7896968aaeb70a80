// The libraries' own lines on standard error (SDL's probing of sound and video drivers, ALSA's
// "ALSA lib ..." lines, Wayland's complaints), kept from the user: fmnoise says what matters
// in its own words.
#pragma once

#include <functional>
#include <string>

namespace host {

// Runs `work` with standard error going to a scratch file; gives what was written there.
std::string CaptureStandardError(const std::function<void()>& work);

}  // namespace host

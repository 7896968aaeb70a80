// The libraries' own lines on standard error (SDL's probing of sound and video drivers, ALSA's
// "ALSA lib ..." lines, Wayland's complaints), kept from the user: fmnoise says what matters
// in its own words. Standard error is the process's, so while a capture runs, fmnoise's own
// lines (messages.h) go to standard error as it was before: a library call that never returns
// (a sound server that never answers) does not silence them.
#pragma once

#include <functional>
#include <string>

namespace host {

// Runs `work` with standard error going to a scratch file; gives what was written there. One
// capture at a time: `work` of another thread meanwhile writes to the same scratch file.
std::string CaptureStandardError(const std::function<void()>& work);

// Where fmnoise's own lines go: standard error, or, while a capture runs, what it was before.
int OwnStandardError();

}  // namespace host

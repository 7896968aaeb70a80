// An interactive run, as the window and the terminal share it: the session driven by a
// person's keys, each frame and the sound handed to the front end through a LiveLink, SDL's
// audio device opened unless muted.
#pragma once

#include <optional>

#include "host/live_keyboard.h"
#include "host/live_link.h"
#include "host/session.h"

namespace host {

// What an interactive run is asked for on the command line, whatever its front end.
struct LiveOptions {
  SessionOptions session;
  std::optional<std::uint64_t> stop_time_ns;  // --seconds: Esc at this virtual time
  std::optional<std::uint64_t> stop_pass;     // --passes: Esc before this pass's key read
  bool mute = false;
};

struct LiveRun {
  // stream_always: the run's audio stream runs even without a device (for a recording that a
  // hotkey may start).
  LiveRun(const LiveOptions& options, bool stream_always);
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  const std::uint32_t rate;
  const SDL_AudioDeviceID device;  // 0 for none
  LiveKeyboard keyboard;
  Session session;
  LiveLink link;
};

}  // namespace host

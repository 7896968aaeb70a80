// An interactive run, as the window and the terminal share it: the session driven by a
// person's keys, each frame and the sound handed to the front end through a LiveLink, SDL's
// audio device opened unless muted.
#pragma once

#include <optional>

#include "host/live_keyboard.h"
#include "host/live_link.h"
#include "host/session.h"

namespace host {

struct LiveRun {
  // stream_always: the run's audio stream runs even without a device (for a recording that a
  // hotkey may start).
  LiveRun(const SessionOptions& options, std::optional<std::uint64_t> stop_time_ns,
          std::optional<std::uint64_t> stop_pass, bool mute, bool stream_always);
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

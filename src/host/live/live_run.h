// An interactive run, as the window and the terminal share it: the session driven by a
// person's keys, each frame and the sound handed to the front end through a LiveLink, which
// also paces the PC; the audio device opened unless the plan mutes it.
#pragma once

#include <memory>

#include "host/audio_device/audio_device.h"
#include "host/live/live_link.h"
#include "host/run/live_keyboard.h"
#include "host/run/run_plan.h"
#include "host/run/session.h"

namespace host {

struct LiveRun {
  explicit LiveRun(const RunPlan& plan);

  std::unique_ptr<AudioDevice> device;  // none when muted or when there is none
  LiveKeyboard keyboard;
  LiveLink link;
  Session session;
};

}  // namespace host

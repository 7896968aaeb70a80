// An interactive run, as the window and the terminal share it: the session driven by a
// person's keys, each frame and the sound handed to the front end through a LiveLink, which
// also paces the PC; the audio device opened unless the plan mutes it or a real chip is the
// run's sound, which then plays on the link's wall clock. The device plays a stream of its own,
// resampled for a short delay (audio_stream.h); the recordings keep theirs.
#pragma once

#include <memory>
#include <string>

#include "host/audio_device/audio_output.h"
#include "host/interactive/live_keyboard.h"
#include "host/live/live_link.h"
#include "host/platform/signals.h"
#include "host/run/run_plan.h"
#include "host/run/session.h"
#include "host/serial_chip/real_chip.h"
#include "host/sound/audio_stream.h"

namespace host {

struct LiveRun {
  // Throws CannotRun for a real chip that cannot be opened. The wait for the audio device ends
  // at the first of the signals.
  LiveRun(const RunPlan& plan, const PowerSwitchOnSignals& signals);

  // The run is over: the real chip silenced, the recordings completed; the final exit status.
  int Finish(int status);

  std::unique_ptr<RealChip> chip;  // first: nothing else is made for a chip that fails
  std::string no_sound;            // why a run that wanted sound has none (yet), or empty
  // None when muted, when a real chip sounds, or when there is no device to be had.
  std::unique_ptr<AudioOutput> output;
  LiveKeyboard keyboard;
  LiveLink link;
  Session session;
  std::unique_ptr<AudioStream> sound;  // the device's, when there is one
};

}  // namespace host

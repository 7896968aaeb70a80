// The plan of one run, whatever front end carries it out: the emulated PC, its keys, what it
// records and how a person sees and hears it. The run plan's builder makes it (host/plan), from
// the command line's options or the page's run() and links.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/moment/moment.h"
#include "host/picture/picture.h"
#include "host/recorders/outputs.h"
#include "host/run/key_script.h"
#include "machine/opl_core.h"

namespace host {

inline constexpr std::uint32_t kDefaultRate = 48'000;

struct RunPlan {
  // The emulated PC: every cost of its virtual clock divided by speed, and the FM chip's core.
  double speed = 1.0;
  const machine::OplCoreType* opl = &machine::DefaultOplCore();
  // A real chip on this serial line plays every register write too, on the wall clock, and is
  // the run's sound; the emulated core goes on making the emulated card's, for --audio.
  std::optional<std::filesystem::path> real_chip;
  // Its keys: a script types them in a headless run, a person in the others. Esc is pressed at
  // the first of the stop moments that comes (--seconds, --passes).
  KeyScript keys;
  std::vector<Moment> stops;
  // What it records, in the outputs table's order.
  std::vector<OutputRequest> outputs;
  std::uint32_t rate = kDefaultRate;  // the host audio rate
  int scale = kDefaultFileScale;      // the picture files' canvas: scale x 320x240
  bool inspector = false;             // the picture files show the inspector's panel too
  // How a person sees and hears it.
  bool mute = false;
  int volume = 100;          // percent of the stream that the audio device plays, 0-100
  std::string audio_device;  // the device by the name SDL gives it; the default when empty
  bool quiet = false;        // no progress on standard error
  bool fullscreen = false;
  bool reduced_motion = false;  // every flash of the picture shown softened (never a recording's)
  std::optional<int> window_scale;  // the window: scale x 320x240, else its own default
};

}  // namespace host

// The window front end (SDL2): the picture at 4:3, letterboxed and resizable, sound through
// the audio device, the keyboard as the BIOS delivers it.
//
// The emulated PC runs on a thread of its own; this thread keeps the window. The audio queue is
// the master clock: the PC runs ahead of what the device has played by a small bounded margin
// and sleeps when it is ahead. Without an audio device (or with --mute) it is paced by the wall
// clock. Closing the window switches the PC off; the recordings are finalized, status 0.
#pragma once

#include "host/run/run_plan.h"

namespace host {

// Whether a window can be opened here (a display to talk to).
bool WindowAvailable();

int RunWindow(const RunPlan& plan);

}  // namespace host

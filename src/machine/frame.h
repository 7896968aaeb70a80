// What the VGA shows in one frame, taken at the start of the frame's active display: the mode
// with its picture memory and palette. Palette changes made during the retrace before a frame
// show in that frame.
#pragma once

#include <cstdint>

#include "machine/dac.h"
#include "machine/video.h"

namespace machine {

struct Frame {
  std::uint64_t number;   // frames since power-on, from 0
  std::uint64_t time_ns;  // the start of its active display
  std::uint8_t mode;
  const GraphicsWindow& graphics;  // mode 13h: 320x200 palette indices from offset 0
  const Palette& palette;
  const TextScreen& text;  // the text modes: 80x25 cells
  const TextCursor& cursor;
};

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void FrameStarted(const Frame& frame) = 0;
  // The screen as it stands when the program begins to wait for a key; `number` is the frame
  // being shown.
  virtual void KeyWaitBegan(const Frame&) {}
};

}  // namespace machine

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

// A frame kept after the VGA has moved on: its own copy of everything the frame shows.
struct FrameSnapshot {
  FrameSnapshot() = default;
  explicit FrameSnapshot(const Frame& frame)
      : number(frame.number),
        time_ns(frame.time_ns),
        mode(frame.mode),
        graphics(frame.graphics),
        palette(frame.palette),
        text(frame.text),
        cursor(frame.cursor) {}
  // The kept frame, as the VGA showed it.
  Frame view() const { return {number, time_ns, mode, graphics, palette, text, cursor}; }

  std::uint64_t number = 0;
  std::uint64_t time_ns = 0;
  std::uint8_t mode = 0;
  GraphicsWindow graphics{};
  Palette palette{};
  TextScreen text{};
  TextCursor cursor{};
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

#include "program/display/frame_buffer.h"

namespace display {
namespace {

using machine::vga::kDacDataPort;
using machine::vga::kDacWriteIndexPort;
using machine::vga::kInputStatusPort;
using machine::vga::kStatusVerticalRetrace;

constexpr Number kLastColumn = 319;
constexpr Number kLastRow = 199;

}  // namespace

void FrameBuffer::PlotPixel() {
  const double offset = static_cast<double>(shared_.plotY) * kScreenWidth + shared_.plotX;
  machine_.FrameBufferWrite(offset, machine_.ToInteger16(shared_.plotColour));
}

void FrameBuffer::SetPaletteEntry(Number index, Number red, Number green, Number blue) {
  machine_.PortWrite(kDacWriteIndexPort, index);
  machine_.PortWrite(kDacDataPort, red);
  machine_.PortWrite(kDacDataPort, green);
  machine_.PortWrite(kDacDataPort, blue);
}

void FrameBuffer::DrawGround() {
  SetPaletteEntry(kGroundEntry, 0, kGroundLevel, 0);
  shared_.plotColour = kGroundEntry;
  for (shared_.plotX = 0; shared_.plotX <= kLastColumn; shared_.plotX = shared_.plotX + 1) {
    for (shared_.plotY = kGroundTopRow; shared_.plotY <= kLastRow;
         shared_.plotY = shared_.plotY + 1) {
      PlotPixel();
    }
  }
}

void FrameBuffer::WaitVerticalRetrace() {
  for (;;) {
    if (shared_.retraceSync == 0) {
      return;
    }
    shared_.regIndex = machine_.PortRead(kInputStatusPort);
    if (machine_.ToInteger16(shared_.regIndex) & kStatusVerticalRetrace) {
      return;
    }
  }
}

}  // namespace display

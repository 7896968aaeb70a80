#include "machine/video.h"

namespace machine {

bool IsTextMode(std::uint8_t mode) {
  return mode <= kModeText80Colour || mode == 0x07;
}

Video::Video(const VirtualClock& clock) : clock_(clock), next_sync_(SyncPulseOf(0)) {
  dac_.Load(DefaultEgaPalette());
}

void Video::SetMode(std::uint8_t mode) {
  mode_ = mode;
  // The BIOS clears the memory of the mode it sets; the other window keeps what it held.
  if (IsTextMode(mode)) {
    text_.fill(TextCell{});
  } else {
    graphics_.fill(0);
  }
  dac_.Load(mode == kModeVga320x200 ? DefaultMode13Palette() : DefaultEgaPalette());
  cursor_.row = 0;
  cursor_.column = 0;
  cursor_.attribute = kLightGreyOnBlack;
  if (on_mode_set_) {
    on_mode_set_(mode);
  }
}

void Video::PortWritten(std::uint16_t port, std::uint8_t value) {
  if (port == vga::kDacWriteIndexPort) {
    dac_.WriteIndex(value);
  } else if (port == vga::kDacDataPort) {
    dac_.WriteLevel(value);
  }
}

std::uint8_t Video::PortRead(std::uint16_t port) {
  if (port != vga::kInputStatusPort) {
    return PortBus::kOpenBus;
  }
  const std::uint64_t now_ns = clock_.now_ns();
  if (now_ns > next_sync_.last_ns) {
    const std::uint64_t frame = FrameAt(now_ns);
    next_sync_ = SyncPulseOf(frame);
    if (now_ns > next_sync_.last_ns) {
      next_sync_ = SyncPulseOf(frame + 1);
    }
  }
  return now_ns >= next_sync_.first_ns ? vga::kStatusVerticalRetrace : 0x00;
}

}  // namespace machine

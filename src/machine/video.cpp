#include "machine/video.h"

namespace machine {

bool IsTextMode(std::uint8_t mode) {
  return mode <= kModeText80Colour || mode == 0x07;
}

Video::Video() = default;

void Video::SetMode(std::uint8_t mode) {
  mode_ = mode;
  // The BIOS clears the memory of the mode it sets; the other window keeps what it held.
  if (IsTextMode(mode)) {
    text_.fill(TextCell{});
  } else {
    graphics_.fill(0);
  }
  cursor_.row = 0;
  cursor_.column = 0;
  cursor_.attribute = kLightGreyOnBlack;
  if (on_mode_set_) {
    on_mode_set_(mode);
  }
}

}  // namespace machine

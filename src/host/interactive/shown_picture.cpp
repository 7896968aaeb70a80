#include "host/interactive/shown_picture.h"

namespace host {

bool ShownPicture::Take(const machine::Frame& frame, double now_s) {
  const bool same = any_ && SamePicture(frame, screen_.view());
  // A softened picture is looked at again: the guard may show it otherwise now.
  if (same && !guard_.softening()) {
    return false;
  }
  if (!same) {
    screen_ = machine::FrameSnapshot(frame);
    drawn_ = ComposePicture(frame);
    any_ = true;
  }
  Picture shown = drawn_;
  const Softening softening = guard_.Show(shown, now_s);
  if (same && softening == softening_) {
    return false;
  }
  shown_ = std::move(shown);
  softening_ = softening;
  return true;
}

}  // namespace host

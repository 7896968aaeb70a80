// The picture as the window shows it: scaled by the area filter onto the largest 4:3 area of the
// window's pixels, black around it, as XRGB8888.
//
// Between two frames of the demonstration little moves (an object of 2x8 pixels), so only the
// part of the window that the changed source pixels reach is scaled again and handed on; a
// palette flash or a mode switch redraws it all.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/picture/area_scaler.h"
#include "host/picture/picture.h"

namespace host {

class WindowPicture {
 public:
  // The window's size in pixels; what it shows is drawn again whole on the next Show.
  void Resize(int width, int height);
  // A new picture; returns the part of the window that changed (in window pixels).
  PixelBox Show(const Picture& picture);

  int width() const { return width_; }
  int height() const { return height_; }
  // The window's pixels, rows of width() without gaps.
  const std::uint32_t* pixels() const { return pixels_.data(); }

 private:
  void DrawWhole(const Picture& picture);
  // The box of pixels in which `picture` differs from what is shown.
  PixelBox Changed(const Picture& picture) const;
  // The source's pixels of `box` as XRGB8888, for the scaler.
  void TakeSource(const Picture& picture, const PixelBox& box);
  PixelRows Area();

  int width_ = 0;
  int height_ = 0;
  PixelBox area_;  // where the 4:3 picture lies in the window
  std::vector<std::uint32_t> pixels_;
  Picture shown_;  // the source of what the window shows; empty when it must be drawn whole
  std::vector<std::uint32_t> source_;
  std::optional<AreaScaler> scaler_;
};

}  // namespace host

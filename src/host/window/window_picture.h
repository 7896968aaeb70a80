// The picture as the window shows it: scaled by the area filter onto the largest 4:3 area of the
// window's pixels, black around it, as XRGB8888. With the inspector's panel shown, the picture
// and the panel lie where their arrangement puts them (host/inspector/panel_arrangement.h),
// side by side or one above the other: the panel at a whole zoom of its pixels, smaller
// (filtered) only in a window too small for it at 1:1.
//
// Between two frames of the demonstration little moves (an object of 2x8 pixels), so only the
// part of the window that the changed source pixels reach is scaled again and handed on; a
// palette flash or a mode switch redraws it all. The panel says itself which boxes it changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "host/inspector/panel_arrangement.h"
#include "host/picture/area_scaler.h"
#include "host/picture/picture.h"

namespace host {

class WindowPicture {
 public:
  // The window's size in pixels, the picture alone in it; what it shows is drawn again whole on
  // the next Show.
  void Resize(int width, int height);
  // The picture and the panel where the arrangement (for this window's size) puts them, or the
  // picture alone; what the window shows is drawn again whole on the next Show and ShowPanel.
  void Place(const inspector::Arrangement* arrangement);
  // Where the picture and the panel lie in the window.
  const PixelBox& picture_area() const { return area_; }
  const PixelBox& panel_area() const { return panel_area_; }
  // A new picture; returns the part of the window that changed (in window pixels).
  PixelBox Show(const Picture& picture);
  // The panel, whose `changed` boxes are new; returns the parts of the window that changed. A
  // panel of another size than the arrangement's is not shown.
  std::vector<PixelBox> ShowPanel(const Picture& panel, std::span<const PixelBox> changed);
  // The panel's pixel at a pixel of the window; nothing outside the panel.
  std::optional<std::pair<int, int>> PanelPixelAt(int x, int y) const;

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
  PixelRows Area(const PixelBox& area);
  // Everything drawn again whole on the next Show and ShowPanel.
  void Clear();
  // The panel's pixels into the part `target` of its area (in the area's pixels), from
  // panel_source_.
  void DrawPanel(const PixelBox& target);

  int width_ = 0;
  int height_ = 0;
  PixelBox area_;  // where the 4:3 picture lies in the window
  // The panel: its size (0 when it is not shown), where it lies, its pixels as XRGB for the
  // scaler.
  int panel_width_ = 0;
  int panel_height_ = 0;
  PixelBox panel_area_;
  bool panel_drawn_ = false;
  std::vector<std::uint32_t> panel_source_;  // the panel's pixels as XRGB, 1:1
  std::optional<AreaScaler> panel_scaler_;
  std::vector<std::uint32_t> pixels_;
  Picture shown_;  // the source of what the window shows; empty when it must be drawn whole
  std::vector<std::uint32_t> source_;
  std::optional<AreaScaler> scaler_;
};

}  // namespace host

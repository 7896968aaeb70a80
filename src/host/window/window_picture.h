// The picture as the window shows it: scaled by the area filter onto the largest 4:3 area of the
// window's pixels, black around it, as XRGB8888. With the inspector's panel beside it, the panel
// stands at the largest whole zoom of its pixels that lets the picture be no lower than it, the
// two side by side in the middle of the window.
//
// Between two frames of the demonstration little moves (an object of 2x8 pixels), so only the
// part of the window that the changed source pixels reach is scaled again and handed on; a
// palette flash or a mode switch redraws it all. The panel says itself which boxes it changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/picture/area_scaler.h"
#include "host/picture/picture.h"

namespace host {

// The width the panel (of panel_width x panel_height) takes beside a picture of that height.
int PanelColumnWidth(int panel_width, int panel_height, int height);

class WindowPicture {
 public:
  // The window's size in pixels; what it shows is drawn again whole on the next Show.
  void Resize(int width, int height);
  // Whether the panel (of panel_width x panel_height) stands beside the picture; what the window
  // shows is drawn again whole on the next Show and ShowPanel.
  void PlacePanel(bool beside, int panel_width, int panel_height);
  // A new picture; returns the part of the window that changed (in window pixels).
  PixelBox Show(const Picture& picture);
  // The panel, whose `changed` boxes are new; returns the parts of the window that changed.
  std::vector<PixelBox> ShowPanel(const Picture& panel, std::span<const PixelBox> changed);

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
  void Layout();

  int width_ = 0;
  int height_ = 0;
  PixelBox area_;  // where the 4:3 picture lies in the window
  // The panel: whether it is shown, its size, where it lies, its pixels as XRGB for the scaler.
  bool panel_beside_ = false;
  int panel_width_ = 0;
  int panel_height_ = 0;
  PixelBox panel_area_;
  bool panel_drawn_ = false;
  std::vector<std::uint32_t> panel_source_;
  std::optional<AreaScaler> panel_scaler_;
  std::vector<std::uint32_t> pixels_;
  Picture shown_;  // the source of what the window shows; empty when it must be drawn whole
  std::vector<std::uint32_t> source_;
  std::optional<AreaScaler> scaler_;
};

}  // namespace host

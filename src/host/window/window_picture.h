// The picture as the window shows it: scaled by the area filter onto the largest 4:3 area of the
// window's pixels, black around it, as XRGB8888. The inspector's panel never makes the picture
// smaller than it was before the panel came: the panel stands beside the picture where the
// window is wide enough for both, below it where the window is tall enough, and otherwise over
// the picture's lower right; always at the largest whole zoom of its pixels that fits, smaller
// (filtered) only in a window too small for it at 1:1.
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

// The size the panel (of panel_width x panel_height) takes at most within width x height: the
// largest whole zoom that fits, or scaled down to fit.
struct PanelSize {
  int width = 0;
  int height = 0;
};
PanelSize PanelSizeWithin(int panel_width, int panel_height, int width, int height);

enum class PanelPlace { Beside, Below, Over };

class WindowPicture {
 public:
  // The window's size in pixels; what it shows is drawn again whole on the next Show.
  void Resize(int width, int height);
  // Whether the panel (of panel_width x panel_height) is shown, and the picture's height that it
  // must not make smaller (0: the picture's height in the window as it is); what the window
  // shows is drawn again whole on the next Show and ShowPanel.
  void PlacePanel(bool shown, int panel_width, int panel_height, int least_picture_height = 0);
  PanelPlace panel_place() const { return panel_place_; }
  // Where the picture and the panel lie in the window.
  const PixelBox& picture_area() const { return area_; }
  const PixelBox& panel_area() const { return panel_area_; }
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
  bool PlaceBeside(int least_height);
  bool PlaceBelow(int least_height);
  void PlaceOver(int least_height);
  // The panel's pixels into the part `target` of its area (in the area's pixels), from
  // panel_source_.
  void DrawPanel(const PixelBox& target);
  // Over the picture, the panel again where the picture was redrawn within `box`.
  void CoverWithPanel(const PixelBox& box);

  int width_ = 0;
  int height_ = 0;
  PixelBox area_;  // where the 4:3 picture lies in the window
  // The panel: whether it is shown, its size, where it lies, its pixels as XRGB for the scaler.
  bool panel_shown_ = false;
  PanelPlace panel_place_ = PanelPlace::Beside;
  int panel_width_ = 0;
  int panel_height_ = 0;
  int least_height_ = 0;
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

/*
 * Finds where the picture and the panel go in a given room, and how large a room the two need.
 * Arrange and RoomForPanel search from the best outcome down and return the first candidate for
 * which FitPanel gives a layout, so the nesting of their loops is the order of preference. Squeeze
 * does not search: it lays out one column and scales it to the room, so it has an answer where
 * Arrange gives nothing. The functions share no state; each works from its arguments alone.
 */
#include "host/inspector/panel_arrangement.h"

#include <algorithm>
#include <cmath>

#include "host/picture/picture.h"

namespace host::inspector {
namespace {

// The most a panel's pixel is zoomed: beyond it a display is better given to the picture.
constexpr int kLargestZoom = 4;

// Takes the contents by value, so the caller's in_use keeps its own names while each naming is
// tried.
PanelContents Named(PanelContents contents, PanelNames naming) {
  contents.names = naming;
  return contents;
}

// The small addition keeps a quotient that should be whole from losing a pixel to rounding:
// 299.9999999999 gives 300, not 299.
int Floor(double x) {
  return static_cast<int>(std::floor(x + 1e-9));
}

}  // namespace

std::optional<Arrangement> Arrange(const PanelContents& in_use, std::span<const PanelNames> namings,
                                   int width, int height, int least_picture_height,
                                   double panel_pixel) {
  const int largest = std::min(width / kCanvasUnitWidth, height / kCanvasUnitHeight);
  // Rounds up, so the picture is never lower than asked: 500 over a unit of 240 gives 3. If this
  // exceeds largest, the loop does not run and the result is nothing.
  const int least = std::max(1, (least_picture_height + kCanvasUnitHeight - 1) / kCanvasUnitHeight);
  for (int scale = largest; scale >= least; --scale) {
    const int picture_width = scale * kCanvasUnitWidth;
    const int picture_height = scale * kCanvasUnitHeight;
    for (int zoom = kLargestZoom; zoom >= 1; --zoom) {
      // Room units per panel pixel: dividing by it turns room into panel pixels, multiplying turns
      // a layout back. With panel_pixel 0.5 and zoom 3 it is 1.5, so 600 of room holds 400 panel
      // pixels.
      const double pixel = zoom * panel_pixel;
      for (const PanelNames naming : namings) {
        const PanelContents contents = Named(in_use, naming);
        // Both places are tried before the next naming, so an earlier naming below the picture
        // wins over a later one beside it.
        for (const bool beside : {true, false}) {
          const auto layout = beside ? FitPanel(contents, Floor((width - picture_width) / pixel),
                                                Floor(height / pixel))
                                     : FitPanel(contents, Floor(width / pixel),
                                                Floor((height - picture_height) / pixel));
          if (!layout) {
            continue;
          }
          const int panel_width = Floor(layout->width * pixel);
          const int panel_height = Floor(layout->height * pixel);
          Arrangement arrangement{{}, {}, *layout, zoom};
          // Both in the middle of the room, their tops level beside each other, each in the
          // middle of the other's width below.
          if (beside) {
            const int x = (width - picture_width - panel_width) / 2;
            const int y = (height - std::max(picture_height, panel_height)) / 2;
            arrangement.picture = {x, y, picture_width, picture_height};
            arrangement.panel = {x + picture_width, y, panel_width, panel_height};
          } else {
            const int y = (height - picture_height - panel_height) / 2;
            arrangement.picture = {(width - picture_width) / 2, y, picture_width, picture_height};
            arrangement.panel = {(width - panel_width) / 2, y + picture_height, panel_width,
                                 panel_height};
          }
          return arrangement;
        }
      }
    }
  }
  return std::nullopt;
}

Arrangement Squeeze(const PanelContents& in_use, PanelNames naming, int width, int height) {
  // Nothing is checked for fit here; the scale below makes up for it. A 400x1200 layout in a
  // 600x600 room gets scale 0.5: the panel is 200x600 and the picture 400x300 in what is left.
  const PanelLayout layout = LayOut(Named(in_use, naming), 1, LeastColumnWidth());
  // The panel as high as the room, no wider than half of it.
  const double scale =
      std::min({1.0, static_cast<double>(height) / layout.height, width / 2.0 / layout.width});
  const int panel_width = std::max(1, static_cast<int>(layout.width * scale));
  const int panel_height = std::max(1, static_cast<int>(layout.height * scale));
  const int left = width - panel_width;
  int picture_width = left;
  int picture_height = left * kCanvasUnitHeight / kCanvasUnitWidth;
  // The picture first takes the full width left; when that makes it too high, the height decides
  // and the width follows, keeping its proportions.
  if (picture_height > height) {
    picture_height = height;
    picture_width = height * kCanvasUnitWidth / kCanvasUnitHeight;
  }
  // The zoom stays 1 though the panel's box may be smaller than the layout, so here the box, not
  // the zoom, tells the drawn size.
  return {
      {(left - picture_width) / 2, (height - picture_height) / 2, picture_width, picture_height},
      {left, (height - panel_height) / 2, panel_width, panel_height},
      layout,
      1};
}

std::optional<RoomSize> RoomForPanel(const PanelContents& in_use,
                                     std::span<const PanelNames> namings, int scale,
                                     int least_scale, int display_width, int display_height) {
  // The lower bound is capped at scale, so a least_scale above it still lets scale itself be tried
  // once.
  for (int k = scale; k >= std::min(scale, least_scale); --k) {
    const int picture_width = k * kCanvasUnitWidth;
    const int picture_height = k * kCanvasUnitHeight;
    for (const PanelNames naming : namings) {
      const PanelContents contents = Named(in_use, naming);
      const int beside = display_width - picture_width;
      auto panel = FitPanel(contents, beside, picture_height);
      // Only when the panel cannot keep to the picture's height may it use the display's; the room
      // then grows to the higher of the two.
      if (!panel) {
        panel = FitPanel(contents, beside, display_height);
      }
      if (panel) {
        return RoomSize{picture_width + panel->width, std::max(picture_height, panel->height)};
      }
      if (const auto below = FitPanel(contents, display_width, display_height - picture_height)) {
        return RoomSize{std::max(picture_width, below->width), picture_height + below->height};
      }
    }
  }
  return std::nullopt;
}

}  // namespace host::inspector

// The picture and the inspector's panel within a room (a window, the page's box), side by side
// or one above the other, never one over the other. The picture takes the largest whole scale
// of the canvas unit (320x240) that leaves the panel room, down to the least it may take; the
// panel goes beside it or else below it, at the largest whole zoom of its pixels that fits
// (up to 4), in the fewest columns that fit (panel_layout.h). At each scale and zoom each way
// of naming is tried in turn: neither the picture nor the panel's pixels are made smaller for
// the legend's sake.
#pragma once

#include <optional>
#include <span>

#include "host/inspector/panel_layout.h"
#include "host/picture/area_scaler.h"

namespace host::inspector {

struct Arrangement {
  PixelBox picture;
  PixelBox panel;  // the layout times the zoom, in the room's pixels
  PanelLayout layout;
  int zoom = 1;
};

// A room of width x height, in which a panel's pixel at zoom 1 takes panel_pixel of the room's
// (the page's CSS pixels hold a panel's pixel as whole device pixels); the picture no lower
// than least_picture_height. Nothing when even the least picture leaves no room for the panel.
std::optional<Arrangement> Arrange(const PanelContents& in_use, std::span<const PanelNames> namings,
                                   int width, int height, int least_picture_height,
                                   double panel_pixel = 1.0);

// Where Arrange leaves no room: the panel in one column beside the picture, both made smaller
// to fit (the panel below its own pixels), for a window someone made that small.
Arrangement Squeeze(const PanelContents& in_use, PanelNames naming, int width, int height);

struct RoomSize {
  int width = 0;
  int height = 0;
  bool operator==(const RoomSize&) const = default;
};
// The smallest room that shows the picture at `scale` times the canvas unit, or the largest
// scale below it down to least_scale that allows, with the panel at 1:1 beside it (no higher
// than the picture if it can be) or below it, within a display of display_width x
// display_height; nothing when none does.
std::optional<RoomSize> RoomForPanel(const PanelContents& in_use,
                                     std::span<const PanelNames> namings, int scale,
                                     int least_scale, int display_width, int display_height);

}  // namespace host::inspector

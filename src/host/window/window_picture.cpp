#include "host/window/window_picture.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr int kAspectWidth = 4;  // the monitor's picture is 4:3 whatever the mode
constexpr int kAspectHeight = 3;
constexpr int kXrgbBytes = 4;

int FourThreeWidth(int height) {
  return (height * kAspectWidth + kAspectHeight / 2) / kAspectHeight;
}

std::uint32_t Xrgb(const std::uint8_t* rgb) {
  return std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

// A run of RGB pixels as XRGB; the two never overlap, which lets the loop run as vector code.
void ToXrgb(const std::uint8_t* __restrict rgb, std::uint32_t* __restrict xrgb, int count) {
  for (int i = 0; i < count; ++i) {
    xrgb[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
}

ConstPixelRows SourceRows(const std::vector<std::uint32_t>& source, int width, int height) {
  return {reinterpret_cast<const std::uint8_t*>(source.data()), width, height, kXrgbBytes,
          std::size_t(width) * kXrgbBytes};
}

}  // namespace

void WindowPicture::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  Layout();
}

void WindowPicture::PlacePanel(bool beside, int panel_width, int panel_height) {
  panel_beside_ = beside;
  panel_width_ = panel_width;
  panel_height_ = panel_height;
  Layout();
}

void WindowPicture::Layout() {
  // The 4:3 picture alone takes the largest 4:3 area.
  int content_width = width_;
  int content_height = height_;
  if (std::int64_t{width_} * kAspectHeight >= std::int64_t{height_} * kAspectWidth) {
    content_width = FourThreeWidth(height_);
  } else {
    content_height = (width_ * kAspectHeight + kAspectWidth / 2) / kAspectWidth;
  }
  panel_area_ = {};
  int panel_width = 0;
  int panel_height = 0;
  if (panel_beside_) {
    // The panel at the largest whole zoom at which the picture beside it is no lower than the
    // panel: crisp, and cheap to scale; in a window too small for that, smaller, filtered.
    for (int zoom = height_ / panel_height_; zoom >= 1 && panel_width == 0; --zoom) {
      const int height =
          std::min(height_, (width_ - panel_width_ * zoom) * kAspectHeight / kAspectWidth);
      if (height >= panel_height_ * zoom) {
        content_height = height;
        panel_width = panel_width_ * zoom;
        panel_height = panel_height_ * zoom;
      }
    }
    if (panel_width == 0) {
      const std::int64_t across =
          std::int64_t{kAspectWidth} * panel_height_ + std::int64_t{kAspectHeight} * panel_width_;
      const std::int64_t down = std::int64_t{kAspectHeight} * panel_height_;
      content_height =
          static_cast<int>(std::min<std::int64_t>(height_, (width_ * down + across / 2) / across));
      panel_height = content_height;
      panel_width = static_cast<int>(std::int64_t{panel_width_} * panel_height / panel_height_);
    }
    content_width = FourThreeWidth(content_height) + panel_width;
  }
  area_ = {(width_ - content_width) / 2, (height_ - content_height) / 2,
           content_width - panel_width, content_height};
  if (panel_beside_) {
    panel_area_ = {area_.x + area_.width, area_.y + (content_height - panel_height) / 2,
                   panel_width, panel_height};
  }
  pixels_.assign(std::size_t(width_) * height_, 0);
  shown_ = {};
  scaler_.reset();
  panel_drawn_ = false;
  panel_scaler_.reset();
}

int PanelColumnWidth(int panel_width, int panel_height, int height) {
  return height >= panel_height
             ? panel_width * (height / panel_height)
             : static_cast<int>(std::int64_t{panel_width} * height / panel_height);
}

PixelRows WindowPicture::Area(const PixelBox& area) {
  return {reinterpret_cast<std::uint8_t*>(&pixels_[std::size_t(area.y) * width_ + area.x]),
          area.width, area.height, kXrgbBytes, std::size_t(width_) * kXrgbBytes};
}

std::vector<PixelBox> WindowPicture::ShowPanel(const Picture& panel,
                                               std::span<const PixelBox> changed) {
  if (!panel_beside_ || panel_area_.empty()) {
    return {};
  }
  const PixelBox all{0, 0, panel.width, panel.height};
  const std::span<const PixelBox> boxes = panel_drawn_ ? changed : std::span(&all, 1);
  panel_drawn_ = true;
  std::vector<PixelBox> redrawn;
  // At a whole zoom each of the panel's pixels is a square of the window's.
  if (const int zoom = panel_area_.width / panel.width; zoom * panel.width == panel_area_.width) {
    const PixelRows area = Area(panel_area_);
    for (const PixelBox& box : boxes) {
      for (int y = box.y; y < box.y + box.height; ++y) {
        const std::uint8_t* rgb = &panel.rgb[(std::size_t(y) * panel.width + box.x) * 3];
        auto* row = reinterpret_cast<std::uint32_t*>(area.Row(y * zoom)) + box.x * zoom;
        if (zoom == 1) {
          ToXrgb(rgb, row, box.width);
        } else {
          for (int x = 0; x < box.width; ++x, rgb += 3) {
            std::fill_n(row + x * zoom, zoom, Xrgb(rgb));
          }
        }
        for (int copy = 1; copy < zoom; ++copy) {
          std::memcpy(reinterpret_cast<std::uint32_t*>(area.Row(y * zoom + copy)) + box.x * zoom,
                      row, std::size_t(box.width) * zoom * kXrgbBytes);
        }
      }
      redrawn.push_back({panel_area_.x + box.x * zoom, panel_area_.y + box.y * zoom,
                         box.width * zoom, box.height * zoom});
    }
    return redrawn;
  }
  // Smaller than the panel: the area filter, from the panel's pixels as XRGB.
  panel_source_.resize(std::size_t(panel.width) * panel.height);
  if (!panel_scaler_) {
    panel_scaler_.emplace(panel.width, panel.height, panel_area_.width, panel_area_.height);
  }
  for (const PixelBox& box : boxes) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      const std::size_t row = std::size_t(y) * panel.width;
      for (int x = box.x; x < box.x + box.width; ++x) {
        panel_source_[row + x] = Xrgb(&panel.rgb[(row + x) * 3]);
      }
    }
    const PixelBox reached = panel_scaler_->Reach(box);
    panel_scaler_->Scale(SourceRows(panel_source_, panel.width, panel.height), Area(panel_area_),
                         reached);
    redrawn.push_back(
        {panel_area_.x + reached.x, panel_area_.y + reached.y, reached.width, reached.height});
  }
  return redrawn;
}

void WindowPicture::TakeSource(const Picture& picture, const PixelBox& box) {
  for (int y = box.y; y < box.y + box.height; ++y) {
    const std::size_t row = std::size_t(y) * picture.width;
    for (int x = box.x; x < box.x + box.width; ++x) {
      source_[row + x] = Xrgb(&picture.rgb[(row + x) * 3]);
    }
  }
}

void WindowPicture::DrawWhole(const Picture& picture) {
  const PixelBox all{0, 0, picture.width, picture.height};
  source_.resize(std::size_t(picture.width) * picture.height);
  TakeSource(picture, all);
  scaler_.emplace(picture.width, picture.height, area_.width, area_.height);
  scaler_->Scale(SourceRows(source_, picture.width, picture.height), Area(area_),
                 {0, 0, area_.width, area_.height});
  shown_ = picture;
}

PixelBox WindowPicture::Changed(const Picture& picture) const {
  const std::size_t row_bytes = std::size_t(picture.width) * 3;
  const auto row = [&](const Picture& p, int y) { return &p.rgb[y * row_bytes]; };
  int top = 0;
  while (top < picture.height && std::memcmp(row(picture, top), row(shown_, top), row_bytes) == 0) {
    ++top;
  }
  if (top == picture.height) {
    return {};
  }
  int bottom = picture.height;
  while (std::memcmp(row(picture, bottom - 1), row(shown_, bottom - 1), row_bytes) == 0) {
    --bottom;
  }
  std::size_t left = row_bytes;
  std::size_t right = 0;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* now = row(picture, y);
    const std::uint8_t* before = row(shown_, y);
    const std::size_t first = std::mismatch(now, now + row_bytes, before).first - now;
    if (first == row_bytes) {
      continue;
    }
    std::size_t end = row_bytes;
    while (now[end - 1] == before[end - 1]) {
      --end;
    }
    left = std::min(left, first);
    right = std::max(right, end);
  }
  const int first_column = static_cast<int>(left / 3);
  const int end_column = static_cast<int>((right + 2) / 3);
  return {first_column, top, end_column - first_column, bottom - top};
}

PixelBox WindowPicture::Show(const Picture& picture) {
  if (area_.empty()) {
    return {};
  }
  if (shown_.width != picture.width || shown_.height != picture.height) {
    DrawWhole(picture);
    return {0, 0, width_, height_};
  }
  const PixelBox changed = Changed(picture);
  if (changed.empty()) {
    return {};
  }
  TakeSource(picture, changed);
  const PixelBox reached = scaler_->Reach(changed);
  scaler_->Scale(SourceRows(source_, picture.width, picture.height), Area(area_), reached);
  shown_ = picture;
  return {area_.x + reached.x, area_.y + reached.y, reached.width, reached.height};
}

}  // namespace host

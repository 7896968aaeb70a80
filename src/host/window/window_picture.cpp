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

// The largest 4:3 box within width x height, in its middle.
PixelBox FourThreeWithin(int width, int height) {
  PixelBox box{0, 0, width, (width * kAspectHeight + kAspectWidth / 2) / kAspectWidth};
  if (std::int64_t{width} * kAspectHeight >= std::int64_t{height} * kAspectWidth) {
    box = {0, 0, FourThreeWidth(height), height};
  }
  box.x = (width - box.width) / 2;
  box.y = (height - box.height) / 2;
  return box;
}

}  // namespace

void WindowPicture::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  Place(nullptr);
}

void WindowPicture::Place(const inspector::Arrangement* arrangement) {
  if (arrangement != nullptr) {
    area_ = arrangement->picture;
    panel_area_ = arrangement->panel;
    panel_width_ = arrangement->layout.width;
    panel_height_ = arrangement->layout.height;
  } else {
    area_ = FourThreeWithin(width_, height_);
    panel_area_ = {};
    panel_width_ = 0;
    panel_height_ = 0;
  }
  Clear();
}

void WindowPicture::Clear() {
  pixels_.assign(std::size_t(width_) * height_, 0);
  shown_ = {};
  scaler_.reset();
  panel_drawn_ = false;
  panel_scaler_.reset();
}

PixelRows WindowPicture::Area(const PixelBox& area) {
  return {reinterpret_cast<std::uint8_t*>(&pixels_[std::size_t(area.y) * width_ + area.x]),
          area.width, area.height, kXrgbBytes, std::size_t(width_) * kXrgbBytes};
}

std::vector<PixelBox> WindowPicture::ShowPanel(const Picture& panel,
                                               std::span<const PixelBox> changed) {
  if (panel_area_.empty() || panel.width != panel_width_ || panel.height != panel_height_) {
    return {};
  }
  const PixelBox all{0, 0, panel.width, panel.height};
  const std::span<const PixelBox> boxes = panel_drawn_ ? changed : std::span(&all, 1);
  panel_drawn_ = true;
  panel_source_.resize(std::size_t(panel.width) * panel.height);
  std::vector<PixelBox> redrawn;
  const int zoom = panel_area_.width / panel.width;
  const bool whole_zoom = zoom * panel.width == panel_area_.width;
  if (!whole_zoom && !panel_scaler_) {
    panel_scaler_.emplace(panel.width, panel.height, panel_area_.width, panel_area_.height);
  }
  for (const PixelBox& box : boxes) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      const std::size_t row = std::size_t(y) * panel.width + box.x;
      ToXrgb(&panel.rgb[row * 3], &panel_source_[row], box.width);
    }
    const PixelBox target =
        whole_zoom ? PixelBox{box.x * zoom, box.y * zoom, box.width * zoom, box.height * zoom}
                   : panel_scaler_->Reach(box);
    DrawPanel(target);
    redrawn.push_back(
        {panel_area_.x + target.x, panel_area_.y + target.y, target.width, target.height});
  }
  return redrawn;
}

void WindowPicture::DrawPanel(const PixelBox& target) {
  const int panel_width = panel_width_;
  const int zoom = panel_area_.width / panel_width;
  const PixelRows area = Area(panel_area_);
  if (zoom * panel_width != panel_area_.width) {
    // Smaller than the panel: the area filter.
    panel_scaler_->Scale(SourceRows(panel_source_, panel_width, panel_height_), area, target);
    return;
  }
  // At a whole zoom each of the panel's pixels is a square of the window's.
  for (int y = target.y; y < target.y + target.height; ++y) {
    const std::uint32_t* source = &panel_source_[std::size_t(y / zoom) * panel_width];
    auto* row = reinterpret_cast<std::uint32_t*>(area.Row(y));
    if (zoom == 1) {
      std::memcpy(row + target.x, source + target.x, std::size_t(target.width) * kXrgbBytes);
      continue;
    }
    for (int x = target.x; x < target.x + target.width; ++x) {
      row[x] = source[x / zoom];
    }
  }
}

std::optional<std::pair<int, int>> WindowPicture::PanelPixelAt(int x, int y) const {
  if (panel_area_.empty() || x < panel_area_.x || y < panel_area_.y ||
      x >= panel_area_.x + panel_area_.width || y >= panel_area_.y + panel_area_.height) {
    return std::nullopt;
  }
  return std::pair(
      static_cast<int>(std::int64_t{x - panel_area_.x} * panel_width_ / panel_area_.width),
      static_cast<int>(std::int64_t{y - panel_area_.y} * panel_height_ / panel_area_.height));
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

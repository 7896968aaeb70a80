#include "host/window/window_picture.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr int kAspectWidth = 4;  // the monitor's picture is 4:3 whatever the mode
constexpr int kAspectHeight = 3;
constexpr int kXrgbBytes = 4;

std::uint32_t Xrgb(const std::uint8_t* rgb) {
  return std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

ConstPixelRows SourceRows(const std::vector<std::uint32_t>& source, int width, int height) {
  return {reinterpret_cast<const std::uint8_t*>(source.data()), width, height, kXrgbBytes,
          std::size_t(width) * kXrgbBytes};
}

}  // namespace

void WindowPicture::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (std::int64_t{width_} * kAspectHeight >= std::int64_t{height_} * kAspectWidth) {
    area_.height = height_;
    area_.width = (height_ * kAspectWidth + kAspectHeight / 2) / kAspectHeight;
  } else {
    area_.width = width_;
    area_.height = (width_ * kAspectHeight + kAspectWidth / 2) / kAspectWidth;
  }
  area_.x = (width_ - area_.width) / 2;
  area_.y = (height_ - area_.height) / 2;
  pixels_.assign(std::size_t(width_) * height_, 0);
  shown_ = {};
  scaler_.reset();
}

PixelRows WindowPicture::Area() {
  return {reinterpret_cast<std::uint8_t*>(&pixels_[std::size_t(area_.y) * width_ + area_.x]),
          area_.width, area_.height, kXrgbBytes, std::size_t(width_) * kXrgbBytes};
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
  scaler_->Scale(SourceRows(source_, picture.width, picture.height), Area(),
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
  scaler_->Scale(SourceRows(source_, picture.width, picture.height), Area(), reached);
  shown_ = picture;
  return {area_.x + reached.x, area_.y + reached.y, reached.width, reached.height};
}

}  // namespace host

// The area filter that puts a picture of one size onto a target of another so that every
// source row and column keeps an even weight: conceptually an integer prescale to at least the
// target, then each target sample averages the prescaled samples it covers, by exact overlap.
// Scaling runs along x first, then along y, rounding after each pass.
//
// It works on any pixels whose bytes are independent levels (RGB24, XRGB8888), and it can
// rescale just the part of the target that a changed part of the source reaches, so a window
// redraws only what moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// Rows of `width` pixels of `bytes_per_pixel` bytes, `pitch` bytes apart.
template <typename Byte>
struct Rows {
  Byte* bytes = nullptr;
  int width = 0;
  int height = 0;
  int bytes_per_pixel = 0;
  std::size_t pitch = 0;

  Byte* Row(int y) const { return bytes + static_cast<std::size_t>(y) * pitch; }
};
using PixelRows = Rows<std::uint8_t>;
using ConstPixelRows = Rows<const std::uint8_t>;

// A rectangle of pixels; empty when either side is 0.
struct PixelBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelBox&) const = default;
};

class AreaScaler {
 public:
  AreaScaler(int source_width, int source_height, int target_width, int target_height);

  // The part of the target that a change to `source_box` of the source reaches.
  PixelBox Reach(const PixelBox& source_box) const;
  // Recomputes `target_box` of the target from the source. Both have the sizes the scaler was
  // made for and the same bytes per pixel, 3 or 4.
  void Scale(const ConstPixelRows& source, const PixelRows& target, const PixelBox& target_box);

 private:
  // For each target sample along one axis: the source samples it covers and their weights, in
  // 16-bit fixed point adding up to exactly kUnit, so that a flat area keeps its exact level.
  struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::uint32_t> weight;  // `most` a sample, from its first source sample on
    int most = 0;

    const std::uint32_t* WeightsOf(int i) const { return &weight[std::size_t(i) * most]; }
    int End(int i) const { return first[i] + count[i]; }
  };
  static Taps AreaTaps(int source, int target);
  // The target samples whose taps touch source samples [from, to).
  static std::pair<int, int> Reach(const Taps& taps, int from, int to);

  // Along x: the box's columns of source rows [first_row, end_row) into across_rows_.
  void ScaleAcross(const ConstPixelRows& source, const PixelBox& box, int first_row, int end_row);

  Taps across_;
  Taps down_;
  // The source rows that the target box needs, scaled along x: the pass between the two.
  std::vector<std::uint8_t> across_rows_;
};

}  // namespace host

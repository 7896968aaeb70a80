#include "host/picture/area_scaler.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr int kFractionBits = 16;
// The weights of one target sample add up to this.
constexpr std::uint32_t kUnit = 1u << kFractionBits;
// Added to a weighted sum, rounds it to the nearest level.
constexpr std::uint32_t kHalf = kUnit / 2;

}  // namespace

AreaScaler::Taps AreaScaler::AreaTaps(int source, int target) {
  const std::uint64_t factor = (target + source - 1) / source;
  // Units: target sample i spans [i * prescaled, (i + 1) * prescaled) and source sample s spans
  // [s * source_span, (s + 1) * source_span).
  const std::uint64_t prescaled = static_cast<std::uint64_t>(source) * factor;
  const std::uint64_t source_span = factor * target;
  Taps taps;
  taps.most = static_cast<int>((prescaled + source_span - 1) / source_span) + 1;
  taps.first.resize(target);
  taps.count.resize(target);
  taps.weight.assign(std::size_t(target) * taps.most, 0);
  for (int i = 0; i < target; ++i) {
    const std::uint64_t low = i * prescaled;
    const std::uint64_t high = low + prescaled;
    const std::uint64_t first = low / source_span;
    std::uint32_t* weights = &taps.weight[std::size_t(i) * taps.most];
    std::uint32_t given = 0;
    int heaviest = 0;
    int count = 0;
    for (std::uint64_t s = first; s * source_span < high; ++s, ++count) {
      const std::uint64_t overlap =
          std::min(high, (s + 1) * source_span) - std::max(low, s * source_span);
      weights[count] = static_cast<std::uint32_t>((overlap * kUnit + prescaled / 2) / prescaled);
      given += weights[count];
      if (weights[count] > weights[heaviest]) {
        heaviest = count;
      }
    }
    // What rounding the weights left over goes to the heaviest, so they add up exactly.
    weights[heaviest] += kUnit - given;
    taps.first[i] = static_cast<int>(first);
    taps.count[i] = count;
  }
  return taps;
}

AreaScaler::AreaScaler(int source_width, int source_height, int target_width, int target_height)
    : across_(AreaTaps(source_width, target_width)),
      down_(AreaTaps(source_height, target_height)) {}

std::pair<int, int> AreaScaler::Reach(const Taps& taps, int from, int to) {
  const int samples = static_cast<int>(taps.first.size());
  int begin = 0;
  while (begin < samples && taps.End(begin) <= from) {
    ++begin;
  }
  int end = begin;
  while (end < samples && taps.first[end] < to) {
    ++end;
  }
  return {begin, end};
}

PixelBox AreaScaler::Reach(const PixelBox& source_box) const {
  if (source_box.empty()) {
    return {};
  }
  const auto [left, right] = Reach(across_, source_box.x, source_box.x + source_box.width);
  const auto [top, bottom] = Reach(down_, source_box.y, source_box.y + source_box.height);
  return {left, top, right - left, bottom - top};
}

namespace {

// One source row along x into the target columns [from, to), for pixels of kBytes bytes. Most
// target columns of an integer scale take a single source pixel whole.
template <int kBytes>
void ScaleRowAcross(const std::uint8_t* in, std::uint8_t* out, const int* first, const int* count,
                    const std::uint32_t* weights, int most, int from, int to) {
  for (int x = from; x < to; ++x, out += kBytes) {
    const std::uint8_t* taken = in + std::size_t(first[x]) * kBytes;
    if (count[x] == 1) {
      std::memcpy(out, taken, kBytes);
      continue;
    }
    const std::uint32_t* weight = weights + std::size_t(x) * most;
    for (int channel = 0; channel < kBytes; ++channel) {
      std::uint32_t sum = kHalf;
      for (int k = 0; k < count[x]; ++k) {
        sum += weight[k] * taken[k * kBytes + channel];
      }
      out[channel] = static_cast<std::uint8_t>(sum >> kFractionBits);
    }
  }
}

}  // namespace

void AreaScaler::ScaleAcross(const ConstPixelRows& source, const PixelBox& box, int first_row,
                             int end_row) {
  const int bytes = source.bytes_per_pixel;
  const std::size_t row_bytes = std::size_t(box.width) * bytes;
  across_rows_.resize(row_bytes * (end_row - first_row));
  const auto scale_row = bytes == 4 ? ScaleRowAcross<4> : ScaleRowAcross<3>;
  for (int y = first_row; y < end_row; ++y) {
    scale_row(source.Row(y), &across_rows_[row_bytes * (y - first_row)], across_.first.data(),
              across_.count.data(), across_.weight.data(), across_.most, box.x, box.x + box.width);
  }
}

void AreaScaler::Scale(const ConstPixelRows& source, const PixelRows& target, const PixelBox& box) {
  if (box.empty()) {
    return;
  }
  const std::size_t row_bytes = std::size_t(box.width) * source.bytes_per_pixel;
  const int first_row = down_.first[box.y];
  ScaleAcross(source, box, first_row, down_.End(box.y + box.height - 1));

  // Down: each target row is a weighted sum of whole rows, the same weights all along it, which
  // the compiler turns into vector code.
  for (int y = box.y; y < box.y + box.height; ++y) {
    std::uint8_t* __restrict out = target.Row(y) + std::size_t(box.x) * source.bytes_per_pixel;
    const std::uint8_t* __restrict top = &across_rows_[row_bytes * (down_.first[y] - first_row)];
    const std::uint32_t* weights = down_.WeightsOf(y);
    switch (down_.count[y]) {
      case 1:
        std::memcpy(out, top, row_bytes);
        break;
      case 2: {
        const std::uint8_t* __restrict next = top + row_bytes;
        const std::uint32_t upper = weights[0];
        const std::uint32_t lower = weights[1];
        for (std::size_t i = 0; i < row_bytes; ++i) {
          out[i] = static_cast<std::uint8_t>((upper * top[i] + lower * next[i] + kHalf) >>
                                             kFractionBits);
        }
        break;
      }
      default:
        for (std::size_t i = 0; i < row_bytes; ++i) {
          std::uint32_t sum = kHalf;
          for (int k = 0; k < down_.count[y]; ++k) {
            sum += weights[k] * top[row_bytes * k + i];
          }
          out[i] = static_cast<std::uint8_t>(sum >> kFractionBits);
        }
    }
  }
}

}  // namespace host

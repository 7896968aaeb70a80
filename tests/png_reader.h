// Reads a PNG back into a picture, for checking screenshots by their pixels.
#pragma once

#include <png.h>

#include <filesystem>
#include <optional>

#include "host/picture/picture.h"

namespace testing_support {

inline std::optional<host::Picture> ReadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB;
  host::Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    return std::nullopt;
  }
  return picture;
}

struct Colour {
  int r, g, b;
  bool operator==(const Colour&) const = default;
};

inline Colour PixelAt(const host::Picture& picture, int x, int y) {
  const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  return {p[0], p[1], p[2]};
}

inline std::ostream& operator<<(std::ostream& out, const Colour& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

}  // namespace testing_support

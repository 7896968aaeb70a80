// Kept apart from the tests: Xlib's macros (None, Bool, ...) collide with GoogleTest's names.
#include "x_window_levels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <thread>

namespace testing_support {
namespace {

// The 8-bit value of a colour component under its mask.
std::uint8_t Component(unsigned long pixel, unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
}

// A window that went away mid-reading ends the reading, not the test.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

std::vector<LevelSample> SampleWindowLevels(const std::string& display_name, unsigned long window,
                                            double seconds, int interval_ms) {
  std::vector<LevelSample> samples;
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) {
    return samples;
  }
  const auto handler = XSetErrorHandler(IgnoreError);
  const auto seconds_now = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  std::array<double, 256> linear{};
  for (int i = 0; i < 256; ++i) {
    linear[i] = RelativeLuminance(static_cast<std::uint8_t>(i), 0, 0) / 0.2126;
  }
  const double start = seconds_now();
  for (double now = start; now < start + seconds; now = seconds_now()) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
      break;
    }
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
      break;
    }
    double sum = 0;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        sum += 0.2126 * linear[Component(pixel, image->red_mask)] +
               0.7152 * linear[Component(pixel, image->green_mask)] +
               0.0722 * linear[Component(pixel, image->blue_mask)];
      }
    }
    samples.push_back({now, sum / (static_cast<double>(image->width) * image->height)});
    XDestroyImage(image);
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
  }
  XCloseDisplay(display);
  XSetErrorHandler(handler);
  return samples;
}

}  // namespace testing_support

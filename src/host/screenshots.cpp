#include "host/screenshots.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/png_writer.h"
#include "machine/raster_timing.h"

namespace host {

Screenshots::Screenshots(std::vector<ScreenshotRequest> requests,
                         std::optional<std::filesystem::path> frames, int scale)
    : pending_(std::move(requests)), frames_(std::move(frames)), scale_(scale) {
  keep_frames_ = std::any_of(pending_.begin(), pending_.end(), [](const ScreenshotRequest& r) {
    return r.when == ScreenshotRequest::When::Pass;
  });
}

void Screenshots::Save(const std::filesystem::path& file, const machine::Frame& frame) {
  if (const auto error = WritePng(ScaleToCanvas(ComposePicture(frame), scale_), file)) {
    errors_.push_back(fmt::format("cannot write {}: {}", file.string(), *error));
  }
}

void Screenshots::FrameStarted(const machine::Frame& frame) {
  if (frames_) {
    Save(*frames_ / fmt::format("frame-{:06}.png", frame.number), frame);
  }
  const std::uint64_t next_start = machine::FrameStartNs(frame.number + 1);
  std::erase_if(pending_, [&](const ScreenshotRequest& r) {
    if (r.when == ScreenshotRequest::When::Time && r.at >= frame.time_ns && r.at < next_start) {
      Save(r.file, frame);
      return true;
    }
    return false;
  });
  if (keep_frames_) {
    shown_.number = frame.number;
    shown_.mode = frame.mode;
    shown_.graphics = frame.graphics;
    shown_.palette = frame.palette;
    shown_.text = frame.text;
    shown_.cursor = frame.cursor;
  }
}

void Screenshots::KeyPolled(std::uint64_t time_ns, std::string_view) {
  ++polls_;
  const machine::Frame shown{shown_.number,  time_ns,     shown_.mode,  shown_.graphics,
                             shown_.palette, shown_.text, shown_.cursor};
  std::erase_if(pending_, [&](const ScreenshotRequest& r) {
    if (r.when == ScreenshotRequest::When::Pass && r.at == polls_) {
      Save(r.file, shown);
      return true;
    }
    return false;
  });
}

void Screenshots::KeyWaitBegan(const machine::Frame& screen) {
  std::erase_if(pending_, [&](const ScreenshotRequest& r) {
    if (r.when == ScreenshotRequest::When::FinalWait) {
      Save(r.file, screen);
      return true;
    }
    return false;
  });
}

bool Screenshots::Finish() {
  for (const ScreenshotRequest& r : pending_) {
    errors_.push_back(
        fmt::format("no screenshot {}: the run ended before its moment", r.file.string()));
  }
  pending_.clear();
  for (const std::string& error : errors_) {
    fmt::print(stderr, "fmnoise: {}\n", error);
  }
  return errors_.empty();
}

}  // namespace host

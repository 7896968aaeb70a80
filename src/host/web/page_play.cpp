#include "host/web/page_play.h"

#include <emscripten.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "host/picture/picture.h"
#include "host/recorders/outputs.h"
#include "host/recorders/picture_file.h"
#include "host/web/memory_sink.h"
#include "host/web/page_run.h"
#include "host/web/page_text.h"

// The worker's side (web/worker.js).
EM_JS(void, page_show_frame, (const std::uint8_t* rgb, int width, int height),
      { Module.page.showFrame(rgb, width, height); });
EM_JS(void, page_play_sound, (const std::int16_t* samples, int count),
      { Module.page.playSound(samples, count); });
EM_JS(void, page_show_text, (const char* text), { Module.page.showText(UTF8ToString(text)); });
EM_JS(void, page_show_panel_box,
      (const std::uint8_t* rgb, int width, int height, int x, int y, int box_width, int box_height),
      { Module.page.showPanelBox(rgb, width, height, x, y, box_width, box_height); });
EM_JS(void, page_panel_placed,
      (int picture_x, int picture_y, int picture_width, int picture_height, int panel_x,
       int panel_y, int panel_width, int panel_height, int layout_width, int layout_height),
      {
        Module.page.panelPlaced(
            {x : picture_x, y : picture_y, width : picture_width, height : picture_height},
            {x : panel_x, y : panel_y, width : panel_width, height : panel_height}, layout_width,
            layout_height);
      });
// Whether the PC is to wait for the sound now: it is further ahead of what has been heard than
// `least_ahead` samples and the worklet's margin, or it has kept the worker busy too long.
EM_JS(int, page_must_wait, (double least_ahead), { return Module.page.mustWait(least_ahead); });
// Waits until the worklet has played its next render quantum, or as long as the wall clock
// takes when it stands in for the worklet, or only lets the worker hear the page.
EM_ASYNC_JS(void, page_wait, (), { await Module.page.wait(); });
EM_JS(void, page_download, (const char* name, const char* bytes, int size),
      { Module.page.download(UTF8ToString(name), bytes, size); });

namespace host {
namespace {

constexpr int kPausePollMs = 10;
// The least the picture takes beside the panel in a desktop's browser, in CSS pixels.
constexpr int kLeastPictureHeight = 480;
constexpr inspector::PanelNames kNaming[] = {inspector::PanelNames::None};
// The least the PC runs ahead of what has been heard (the worklet asks for more: what its device
// takes at a time): it wakes whenever the worklet has played a render quantum (128 samples,
// 2.7 ms) and hands the sound on about a millisecond at a time, as the chip delivers it, in a
// worker of its own, which nothing of the page holds up.
constexpr std::uint32_t kLeastAheadMs = 4;
// The key script of the play, kept in memory.
const std::filesystem::path kKeysFile = "play.keys";

// Downloads are numbered per kind for as long as the page is open: fmnoise-0000.png, ...
std::filesystem::path NextDownloadName(std::string_view extension) {
  static std::map<std::string, int, std::less<>> next;
  return fmt::format("fmnoise-{:04}{}", next[std::string(extension)]++, extension);
}

// A committed file becomes a download under its name.
std::unique_ptr<ByteSink> OpenDownload(const std::filesystem::path& path) {
  return std::make_unique<MemorySink>([name = path.filename().string()](std::string bytes) {
    page_download(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  });
}

// The play records its keys, as --record-keys does.
RunPlan Recording(RunPlan plan) {
  plan.outputs.push_back({&OutputOf(OutputKind::RecordKeys), kKeysFile, {}});
  return plan;
}

}  // namespace

inspector::Arrangement ArrangePagePanel(const inspector::PanelContents& in_use, int width,
                                        int height, double pixel) {
  if (auto arrangement =
          inspector::Arrange(in_use, kNaming, width, height, kLeastPictureHeight, pixel)) {
    return *arrangement;
  }
  inspector::PanelContents alone = in_use;
  alone.names = inspector::PanelNames::None;
  inspector::PanelLayout layout =
      inspector::LowestPanel(alone, static_cast<int>(std::floor(width / pixel)));
  const PixelBox panel{0, 0, static_cast<int>(std::floor(layout.width * pixel)),
                       static_cast<int>(std::floor(layout.height * pixel))};
  return {{}, panel, std::move(layout), 1};
}

void ShowPlaced(const inspector::Arrangement& a) {
  page_panel_placed(a.picture.x, a.picture.y, a.picture.width, a.picture.height, a.panel.x,
                    a.panel.y, a.panel.width, a.panel.height, a.layout.width, a.layout.height);
}

PagePlay::PagePlay(RunPlan plan, bool reduced_motion)
    : plan_(Recording(std::move(plan))),
      least_ahead_samples_(plan_.rate * kLeastAheadMs / 1000),
      sound_(plan_.rate, Resampling::kLive),
      keyboard_(plan_.stops, plan_.keys),
      session_(plan_, keyboard_, this, [this](const auto& path) { return Open(path); }),
      hotkeys_(session_, NextDownloadName),
      panel_(session_, plan_.rate),
      pictures_(reduced_motion) {
  session_.Listen(static_cast<machine::FrameObserver&>(*this));
  sound_.AddSink(*this);
  session_.pc().AddAudioObserver(sound_);
}

std::unique_ptr<ByteSink> PagePlay::Open(const std::filesystem::path& path) {
  if (path != kKeysFile) {
    return OpenDownload(path);
  }
  auto sink = std::make_unique<MemorySink>([this](std::string bytes) {
    recorded_keys_ = std::move(bytes);
    keys_sink_ = nullptr;
  });
  keys_sink_ = sink.get();
  return sink;
}

std::string PagePlay::keys() const {
  return keys_sink_ != nullptr ? std::string(keys_sink_->bytes()) : recorded_keys_;
}

int PagePlay::Run() {
  const int status = session_.Run();
  hotkeys_.Finish(session_.pc().clock().now_ns());
  return session_.Finish(status);
}

void PagePlay::SaveScreenshot() {
  const std::filesystem::path name =
      NextDownloadName(OutputOf(OutputKind::Screenshot).extensions.front());
  if (const auto error =
          WritePictureFile(ScaleToCanvas(pictures_.drawn(), plan_.scale), name, OpenDownload)) {
    fmt::print(stderr, "fmnoise: {}\n", *error);
  }
}

inspector::Arrangement PagePlay::PlacePanel(int width, int height, double pixel) {
  return panel_.Arrange([width, height, pixel](const inspector::PanelContents& in_use) {
    return ArrangePagePanel(in_use, width, height, pixel);
  });
}

void PagePlay::SwitchOff() {
  stopping_ = true;
  session_.SwitchOff(kExitOk);
}

// The page draws the frame at its next animation frame, within one of its sending: the guard
// counts its flashes on the worker's clock, which is the page's.
void PagePlay::FrameStarted(const machine::Frame& frame) {
  if (!pictures_.Take(frame, emscripten_get_now() / 1000)) {
    return;
  }
  fresh_ = true;
  std::string text = machine::IsTextMode(frame.mode) ? PageText(frame.text) : std::string();
  if (text != text_) {
    text_ = std::move(text);
    text_due_ = true;
  }
}

// The sound goes to the worklet as soon as the resampler gives it out, and the PC waits there
// until the worklet has played all but the margin: the audio clock paces it, as the device
// paces the window's.
void PagePlay::HostAudio(std::span<const std::int16_t> samples) {
  page_play_sound(samples.data(), static_cast<int>(samples.size()));
  while (!stopping_ && page_must_wait(least_ahead_samples_) != 0) {
    page_wait();
  }
}

// Between two frames the PC is between two operations: what the person asked for meanwhile
// (a recording started or stopped) is done here, and the frame and the run's state go to the
// page.
void PagePlay::Pace(std::uint64_t /*frame_start_ns*/) {
  for (const OutputKind output : toggles_) {
    hotkeys_.Toggle(output);
  }
  toggles_.clear();
  const Picture& shown = pictures_.shown();
  page_show_frame(fresh_ ? shown.rgb.data() : nullptr, shown.width, shown.height);
  fresh_ = false;
  if (text_due_) {
    page_show_text(text_.c_str());
    text_due_ = false;
  }
  panel_.ShowChanges([this](const Picture& panel, const inspector::Arrangement& arrangement,
                            bool moved, std::span<const PixelBox> changed) {
    if (moved) {
      ShowPlaced(arrangement);
    }
    if (whole_panel_due_ && !changed.empty()) {
      whole_panel_due_ = false;
      page_show_panel_box(panel.rgb.data(), panel.width, panel.height, 0, 0, panel.width,
                          panel.height);
      return;
    }
    for (const PixelBox& box : changed) {
      page_show_panel_box(panel.rgb.data(), panel.width, panel.height, box.x, box.y, box.width,
                          box.height);
    }
  });
  while (paused_ && !stopping_) {
    emscripten_sleep(kPausePollMs);
  }
}

}  // namespace host

#include "host/web/page_play.h"

#include <emscripten.h>
#include <fmt/format.h>

#include <map>
#include <string>

#include "host/picture/picture.h"
#include "host/recorders/outputs.h"
#include "host/recorders/picture_file.h"
#include "host/web/memory_sink.h"

// The page's side (web/page.js).
EM_JS(void, page_show_picture, (const std::uint8_t* rgb, int width, int height),
      { Module.page.showPicture(rgb, width, height); });
EM_JS(void, page_play_sound, (const std::int16_t* samples, int count),
      { Module.page.playSound(samples, count); });
EM_JS(double, page_samples_queued, (), { return Module.page.samplesQueued(); });
EM_JS(void, page_download, (const char* name, const char* bytes, int size),
      { Module.page.download(UTF8ToString(name), bytes, size); });

namespace host {
namespace {

constexpr int kPausePollMs = 10;
// How far the PC may run ahead of what the page has played: the browser's audio thread and the
// page's main thread, where the PC runs between frames, need more room than a native device.
constexpr std::uint32_t kAheadMs = 30;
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

RunPlan PlanFor(const machine::OplCoreType& opl) {
  RunPlan plan;
  plan.opl = &opl;
  plan.outputs.push_back({&OutputOf(OutputKind::RecordKeys), kKeysFile, {}});
  return plan;
}

}  // namespace

PagePlay::PagePlay(const machine::OplCoreType& opl)
    : plan_(PlanFor(opl)),
      keyboard_(plan_.stops),
      session_(plan_, keyboard_, this, [this](const auto& path) { return Open(path); }),
      hotkeys_(session_, NextDownloadName) {
  session_.Listen(static_cast<machine::FrameObserver&>(*this));
  session_.Listen(static_cast<HostAudioSink&>(*this));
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
          WritePictureFile(ScaleToCanvas(picture_, plan_.scale), name, OpenDownload)) {
    fmt::print(stderr, "fmnoise: {}\n", *error);
  }
}

void PagePlay::SwitchOff() {
  stopping_ = true;
  session_.SwitchOff(kExitOk);
}

void PagePlay::FrameStarted(const machine::Frame& frame) {
  if (shown_ && SamePicture(frame, shown_->view())) {
    return;
  }
  shown_.emplace(frame);
  picture_ = ComposePicture(frame);
  fresh_ = true;
}

void PagePlay::HostAudio(std::span<const std::int16_t> samples) {
  sound_.insert(sound_.end(), samples.begin(), samples.end());
}

void PagePlay::Pace(std::uint64_t /*frame_start_ns*/) {
  if (fresh_) {
    page_show_picture(picture_.rgb.data(), picture_.width, picture_.height);
    fresh_ = false;
  }
  page_play_sound(sound_.data(), static_cast<int>(sound_.size()));
  sound_.clear();
  while (paused_ && !stopping_) {
    emscripten_sleep(kPausePollMs);
  }
  // Yield for as long as the page needs to play what it holds beyond the margin; it plays in
  // blocks, so look again after.
  const double ahead_samples = static_cast<double>(plan_.rate) * kAheadMs / 1000;
  for (double queued = page_samples_queued(); queued > ahead_samples && !stopping_;
       queued = page_samples_queued()) {
    emscripten_sleep(static_cast<unsigned>((queued - ahead_samples) * 1000 / plan_.rate) + 1);
  }
}

}  // namespace host

#include "host/window_session.h"

#include <SDL.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/live_keyboard.h"
#include "host/picture.h"
#include "host/png_writer.h"
#include "host/sdl_keys.h"
#include "host/signals.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "fmnoise";
// How far the PC may run ahead of what the audio device has played: the sound of a key press
// comes at most about this much (and a pass) later.
constexpr std::uint32_t kAheadMs = 30;
constexpr int kDeviceBufferSamples = 512;
constexpr auto kPollInterval = std::chrono::milliseconds(1);

// On the PC's thread: each frame's picture for the window, the sound for the device, and the
// pace of the whole.
class WindowLink final : public machine::FrameObserver, public HostAudioSink {
 public:
  WindowLink(SDL_AudioDeviceID device, std::uint32_t rate)
      : device_(device), ahead_bytes_(rate * kAheadMs / 1000 * sizeof(std::int16_t)) {}

  void FrameStarted(const machine::Frame& frame) override {
    Picture picture = ComposePicture(frame);
    {
      const std::lock_guard lock(mutex_);
      latest_ = std::move(picture);
      fresh_ = true;
    }
    Pace(frame.time_ns);
  }

  void HostAudio(std::span<const std::int16_t> samples) override {
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
  }

  // The newest picture, once.
  std::optional<Picture> TakeFresh() {
    const std::lock_guard lock(mutex_);
    if (!fresh_) {
      return std::nullopt;
    }
    fresh_ = false;
    return latest_;
  }
  Picture Latest() {
    const std::lock_guard lock(mutex_);
    return latest_;
  }

  void TogglePause() { paused_ = !paused_; }
  // The window is going: no more waiting.
  void Stop() { stopping_ = true; }

 private:
  void Pace(std::uint64_t virtual_ns) {
    while (paused_ && !stopping_) {
      std::this_thread::sleep_for(kPollInterval);
      paused_for_ += kPollInterval;
    }
    if (device_ != 0) {
      if (!playing_) {
        SDL_PauseAudioDevice(device_, 0);
        playing_ = true;
      }
      while (SDL_GetQueuedAudioSize(device_) > ahead_bytes_ && !stopping_) {
        std::this_thread::sleep_for(kPollInterval);
      }
      return;
    }
    const auto due = start_ + paused_for_ + std::chrono::nanoseconds(virtual_ns);
    while (Clock::now() < due && !stopping_) {
      std::this_thread::sleep_for(
          std::min<Clock::duration>(due - Clock::now(), kPollInterval * 10));
    }
  }

  SDL_AudioDeviceID device_;
  Uint32 ahead_bytes_;
  bool playing_ = false;
  const Clock::time_point start_ = Clock::now();
  Clock::duration paused_for_{};
  std::atomic<bool> paused_ = false;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  Picture latest_;
  bool fresh_ = false;
};

// A file name for a hotkey's picture, numbered past what exists: fmnoise-0000.png, ...
std::filesystem::path NextFreeName(std::string_view extension) {
  for (int n = 0;; ++n) {
    std::filesystem::path name = fmt::format("fmnoise-{:04}.{}", n, extension);
    if (!std::filesystem::exists(name)) {
      return name;
    }
  }
}

SDL_AudioDeviceID OpenAudio(std::uint32_t rate) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    fmt::print(stderr, "fmnoise: no audio device ({}): running silent\n", SDL_GetError());
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceBufferSamples;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    fmt::print(stderr, "fmnoise: no audio device ({}): running silent\n", SDL_GetError());
  }
  return device;
}

}  // namespace

bool WindowAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    return false;
  }
  const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return opened;
}

int RunWindow(const WindowOptions& options) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fmt::print(stderr, "fmnoise: cannot open a window: {}\n", SDL_GetError());
    return kExitFailure;
  }
  const std::uint32_t rate = options.session.recordings.rate;
  const SDL_AudioDeviceID device = options.mute ? 0 : OpenAudio(rate);

  SessionOptions session_options = options.session;
  session_options.recordings.audio_device = device != 0;
  LiveKeyboard keyboard(options.stop_time_ns);
  Session session(session_options, keyboard);
  WindowLink link(device, rate);
  session.pc().AddFrameObserver(link);
  if (device != 0) {
    session.recordings().audio_stream()->AddSink(link);
  }

  const int width = options.scale * kCanvasUnitWidth;
  const int height = options.scale * kCanvasUnitHeight;
  SDL_Window* window = SDL_CreateWindow(
      kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
      SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  SDL_Renderer* renderer =
      window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (renderer == nullptr) {
    fmt::print(stderr, "fmnoise: cannot open a window: {}\n", SDL_GetError());
    SDL_Quit();
    return kExitFailure;
  }
  // The picture fills a 4:3 area of the window, letterboxed whatever the window's shape.
  SDL_RenderSetLogicalSize(renderer, width, height);
  SDL_Texture* texture = nullptr;
  int texture_width = 0;
  int texture_height = 0;

  std::atomic<bool> done = false;
  int status = kExitOk;
  std::thread pc_thread([&] {
    status = session.Run();
    done = true;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
  const auto switch_off = [&] {
    link.Stop();
    session.SwitchOff(kExitOk);
  };
  {
    PowerSwitchOnSignals power_switch(session);
    bool fullscreen = options.fullscreen;
    while (!done) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 5)) {
        do {
          if (event.type == SDL_QUIT ||
              (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            switch_off();
          } else if (event.type == SDL_KEYDOWN) {
            if (const auto hotkey = HotkeyFor(event.key)) {
              if (*hotkey == Hotkey::FullScreen) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
              } else if (*hotkey == Hotkey::Pause) {
                link.TogglePause();
              } else {
                const auto file = NextFreeName("png");
                const Picture canvas =
                    ScaleToCanvas(link.Latest(), options.session.recordings.scale);
                if (const auto error = WritePng(canvas, file)) {
                  fmt::print(stderr, "fmnoise: cannot write {}: {}\n", file.string(), *error);
                }
              }
            } else if (const auto key = KeyForKeyDown(event.key)) {
              keyboard.Type(*key);
            }
          } else if (event.type == SDL_TEXTINPUT && !(SDL_GetModState() & KMOD_ALT)) {
            for (const char* c = event.text.text; *c != '\0'; ++c) {
              if (const auto key = KeyForText(*c)) {
                keyboard.Type(*key);
              }
            }
          }
        } while (SDL_PollEvent(&event));
      }
      if (const auto picture = link.TakeFresh()) {
        if (texture == nullptr || texture_width != picture->width ||
            texture_height != picture->height) {
          SDL_DestroyTexture(texture);
          texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                      picture->width, picture->height);
          texture_width = picture->width;
          texture_height = picture->height;
        }
        SDL_UpdateTexture(texture, nullptr, picture->rgb.data(), picture->width * 3);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
      }
    }
    pc_thread.join();
  }
  status = session.Finish(status);
  if (device != 0) {
    SDL_CloseAudioDevice(device);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

}  // namespace host

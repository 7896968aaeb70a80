#include "host/audio_device/sdl_audio_device.h"

#include <SDL.h>

#include <algorithm>

#include "host/platform/captured_errors.h"

namespace host {
namespace {

// The device's block, 4 ms (192 samples at 48 kHz): the sound of a key waits behind what is
// queued and the block being played, so the block is short, and long enough that the device's
// thread wakes no more than 250 times a second.
constexpr std::uint32_t kBlockUs = 4000;
// How much sound the PC keeps queued beyond the block playing: the least with which a loaded
// machine wakes the PC and has its next piece of sound queued before the device runs dry
// (bench/latency counts the samples it ever found missing): two blocks.
constexpr std::uint32_t kMarginUs = 8000;

// SDL's sound with that driver (SDL's own choice for none). SDL tries the sound servers and
// ALSA in turn, and ALSA says on standard error what it could not find; fmnoise says once
// whether there is sound.
bool StartAudio(const char* driver) {
  bool started = false;
  CaptureStandardError([&] {
    if (driver != nullptr) {
      // Over SDL_AUDIODRIVER too, which SDL would take over a hint of normal priority.
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    }
    started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  });
  if (started && driver != nullptr && SDL_strcmp(SDL_GetCurrentAudioDriver(), driver) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return started;
}

void SDLCALL FillBlock(void* device, Uint8* stream, int bytes) {
  static_cast<SdlAudioDevice*>(device)->Fill(
      {reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2});
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(std::uint32_t rate, int volume_percent)
    : AudioDevice(rate, volume_percent), margin_(SamplesOf(kMarginUs, rate)) {}

bool SdlAudioDevice::DriverStarts(const char* driver) {
  const bool started = StartAudio(driver);
  if (started) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return started;
}

std::vector<std::string> SdlAudioDevice::Names(const char* driver) {
  std::vector<std::string> names;
  if (StartAudio(driver)) {
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      if (const char* name = SDL_GetAudioDeviceName(i, 0)) {
        names.emplace_back(name);
      }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return names;
}

std::variant<std::unique_ptr<AudioDevice>, std::string> SdlAudioDevice::Open(
    std::uint32_t rate, const std::string& name, int volume_percent, const char* driver) {
  if (!StartAudio(driver)) {
    return NoDeviceLine(SDL_GetError());
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(SamplesOf(kBlockUs, rate));
  want.callback = FillBlock;
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(rate, volume_percent));
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // SDL converts to what the device has: the callback is asked for the rate asked for. It
  // runs only once the device is unpaused.
  CaptureStandardError([&] {
    device->id_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
  });
  if (device->id_ == 0) {
    return NoDeviceLine(SDL_GetError());
  }
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  // Closing waits for the callback to return: nothing takes from the queue after it.
  if (id_ != 0) {
    SDL_CloseAudioDevice(id_);
  }
}

void SdlAudioDevice::Play(std::span<const std::int16_t> samples) {
  std::unique_lock lock(mutex_);
  queue_.insert(queue_.end(), samples.begin(), samples.end());
  if (!playing_) {
    // The device starts once the margin is there, so that its first block is whole.
    if (queue_.size() <= margin_) {
      return;
    }
    playing_ = true;
    // Unpausing takes the lock SDL holds around the callback, which takes ours.
    lock.unlock();
    SDL_PauseAudioDevice(id_, 0);
    lock.lock();
  }
  waiting_ = true;
  taken_.wait(lock, [&] { return released_ || queue_.size() <= margin_; });
  waiting_ = false;
}

void SdlAudioDevice::Release() {
  {
    const std::lock_guard lock(mutex_);
    released_ = true;
  }
  taken_.notify_all();
}

void SdlAudioDevice::Fill(std::span<std::int16_t> block) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    const std::size_t count = std::min(block.size(), queue_.size());
    std::copy_n(queue_.begin(), count, block.begin());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(count), block.end(), 0);
    ApplyVolume(block.first(count));
    // The PC is woken only when what it waits for has come: not at every block.
    wake = waiting_ && queue_.size() <= margin_;
  }
  if (wake) {
    taken_.notify_one();
  }
}

}  // namespace host

#include "host/audio_device/sdl_audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "host/platform/captured_errors.h"
#include "host/platform/environment.h"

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

// PipeWire spells the roles capitalized (pipewire/keys.h); its PulseAudio stand-in shows this
// one as music.
constexpr const char* kPipeWireRole = "Music";
// The properties a PipeWire stream takes from the environment, beside those SDL gives it: the
// icon, which SDL has no hint for. A setting of the user's own stands.
constexpr const char* kPipeWireProperties = "PIPEWIRE_PROPS";

// The stream's name, icon and role as SDL's drivers give them to a sound server. The
// environment is set once, before SDL's sound first starts and while no other thread of ours
// reads it.
void NameTheStream(const char* driver) {
  static std::once_flag icon_set;
  std::call_once(icon_set, [] {
    SetEnvironmentDefault(kPipeWireProperties, std::string("application.icon_name=") + kStreamIcon);
  });
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kStreamName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, kStreamName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE,
              driver != nullptr && SDL_strcmp(driver, SdlAudioDevice::kPipeWire) == 0
                  ? kPipeWireRole
                  : kStreamRole);
}

// SDL's sound with that driver (SDL's own choice for none). SDL tries the sound servers and
// ALSA in turn, and ALSA says on standard error what it could not find; fmnoise says once
// whether there is sound. Each start is ended by one SDL_QuitSubSystem.
bool StartAudio(const char* driver) {
  NameTheStream(driver);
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

SdlAudioDevice::Listing SdlAudioDevice::Names(const char* driver) {
  Listing listing;
  if (!StartAudio(driver)) {
    listing.error = SDL_GetError();
    return listing;
  }
  listing.driver = SDL_GetCurrentAudioDriver();
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) {
      listing.names.emplace_back(name);
    }
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return listing;
}

void SdlAudioDevice::ThreadEnds() {
  SDL_TLSCleanup();
}

OpenedDevice SdlAudioDevice::Open(std::uint32_t rate, const std::string& name, int volume_percent,
                                  const char* driver) {
  if (!StartAudio(driver)) {
    return Unopened(SDL_GetError());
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
    NoAudioDevice why = Unopened(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return why;
  }
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  // Closing waits for the callback to return: nothing takes from the queue after it.
  if (id_ != 0) {
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlAudioDevice::Start(AudioClock::time_point deadline) {
  // Unpausing takes the lock SDL holds around the callback, which takes ours.
  SDL_PauseAudioDevice(id_, 0);
  std::unique_lock lock(mutex_);
  return taken_.wait_until(lock, deadline, [&] { return started_; });
}

bool SdlAudioDevice::Play(std::span<const std::int16_t> samples, AudioClock::time_point deadline) {
  std::unique_lock lock(mutex_);
  queue_.insert(queue_.end(), samples.begin(), samples.end());
  // A device that SDL found gone (its own thread then calls the callback on a timer of its
  // own, for a device that plays nothing).
  if (SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED) {
    return false;
  }
  waiting_ = true;
  const bool taken =
      taken_.wait_until(lock, deadline, [&] { return released_ || queue_.size() <= margin_; });
  waiting_ = false;
  return taken;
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
    wake = !started_;  // Start waits for this
    started_ = true;
    fed_ = fed_ || queue_.size() > margin_;
    const std::size_t count = fed_ ? std::min(block.size(), queue_.size()) : 0;
    std::copy_n(queue_.begin(), count, block.begin());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(count), block.end(), 0);
    ApplyVolume(block.first(count));
    // The PC is woken only when what it waits for has come: not at every block.
    wake = wake || (waiting_ && queue_.size() <= margin_);
  }
  if (wake) {
    taken_.notify_one();
  }
}

}  // namespace host

#include "host/audio_device/audio_output.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "host/audio_device/sdl_audio_device.h"

namespace host {
namespace {

// How often a wait for the first opening looks whether to stop waiting.
constexpr std::chrono::milliseconds kStopLook{10};
// How long the end of the run waits for the keeper to finish what it is doing (closing a
// device takes milliseconds); a keeper held in a call that may never return is left behind.
constexpr std::chrono::milliseconds kLongestLeaving{250};

constexpr const char* kLostLine = "audio device lost (it stopped answering): running silent";
constexpr const char* kBackLine = "audio device back: playing";
constexpr const char* kFoundLine = "audio device found: playing";

// A device opened and playing its first silence, or why there is none.
OpenedDevice OpenStarted(std::uint32_t rate, const std::string& name, int volume_percent) {
  const SoundLibraryCall counted;
  const auto deadline = AudioClock::now() + kLongestStart;
  OpenedDevice opened = OpenAudioDevice(rate, name, volume_percent);
  if (auto* device = std::get_if<std::unique_ptr<AudioDevice>>(&opened);
      device != nullptr && !(*device)->Start(deadline)) {
    return Unanswered();
  }
  return opened;
}

}  // namespace

// What the keeper and the run share, under the mutex (has_opened is also read without it).
struct AudioOutput::Keeping {
  Keeping(std::uint32_t rate, std::string name, int volume_percent)
      : rate(rate), name(std::move(name)), volume_percent(volume_percent) {}

  const std::uint32_t rate;
  const std::string name;
  const int volume_percent;  // the one a device is opened at, until the PC gives it its own

  std::mutex mutex;
  std::condition_variable changed;
  // The keeper's word.
  bool first_done = false;  // the first opening, and its line when it failed
  std::string first_line;
  std::unique_ptr<AudioDevice> opened;  // found, not yet taken by the PC
  std::atomic<bool> has_opened = false;
  bool finished = false;
  // The run's word.
  bool wanted = true;                 // the keeper is to find a device
  std::unique_ptr<AudioDevice> lost;  // to be closed
  AudioDevice* playing = nullptr;     // the PC's device, for Release
  bool released = false;
  bool ending = false;
  std::vector<std::string> news;
};

AudioOutput::AudioOutput(std::uint32_t rate, std::string name, int volume_percent)
    : keeping_(std::make_shared<Keeping>(rate, std::move(name), volume_percent)),
      keeper_(Keep, keeping_),
      volume_percent_(volume_percent) {}

void AudioOutput::Keep(std::shared_ptr<Keeping> keeping) {
  Keeping& k = *keeping;
  bool first = true;
  std::chrono::milliseconds reopen = kFirstReopen;
  std::unique_lock lock(k.mutex);
  for (;;) {
    k.changed.wait(lock, [&] { return k.ending || k.wanted; });
    if (k.ending) {
      break;
    }
    std::unique_ptr<AudioDevice> lost = std::move(k.lost);
    lock.unlock();
    {
      const SoundLibraryCall counted;
      lost.reset();
    }
    lock.lock();
    if (!first && k.changed.wait_for(lock, reopen, [&] { return k.ending; })) {
      break;
    }
    lock.unlock();
    OpenedDevice opened = OpenStarted(k.rate, k.name, k.volume_percent);
    lock.lock();
    if (auto* device = std::get_if<std::unique_ptr<AudioDevice>>(&opened)) {
      k.opened = std::move(*device);
      k.has_opened = true;
      k.wanted = false;
      reopen = kFirstReopen;
    } else if (!first) {
      reopen = std::min(2 * reopen, kLongestReopen);
    } else {
      // A device that cannot be had is not looked for again; a server that did not answer is.
      const NoAudioDevice& why = std::get<NoAudioDevice>(opened);
      k.first_line = why.line;
      k.wanted = !why.answered;
    }
    if (first) {
      k.first_done = true;
      k.changed.notify_all();
      first = false;
    }
  }
  // What the PC did not take, or handed back as the run ended.
  std::unique_ptr<AudioDevice> opened = std::move(k.opened);
  std::unique_ptr<AudioDevice> lost = std::move(k.lost);
  lock.unlock();
  {
    const SoundLibraryCall counted;
    opened.reset();
    lost.reset();
    SdlAudioDevice::ThreadEnds();
  }
  lock.lock();
  k.finished = true;
  k.changed.notify_all();
}

AudioOutput::~AudioOutput() {
  std::unique_lock lock(keeping_->mutex);
  keeping_->ending = true;
  keeping_->playing = nullptr;
  keeping_->changed.notify_all();
  if (keeping_->changed.wait_for(lock, kLongestLeaving, [&] { return keeping_->finished; })) {
    lock.unlock();
    keeper_.join();
  } else {
    lock.unlock();
    keeper_.detach();
  }
  device_.reset();
}

AudioOutput::Opening AudioOutput::AwaitOpening(const std::function<bool()>& stop) {
  const auto deadline = AudioClock::now() + kLongestStart;
  std::unique_lock lock(keeping_->mutex);
  while (!keeping_->first_done) {
    if (stop()) {
      say_when_found_ = true;
      return {Opening::State::kComing, ""};
    }
    if (AudioClock::now() >= deadline) {
      say_when_found_ = true;
      return {Opening::State::kComing, Unanswered().line};
    }
    keeping_->changed.wait_for(lock, kStopLook);
  }
  if (keeping_->has_opened) {
    return {Opening::State::kOpen, ""};
  }
  if (keeping_->wanted) {
    say_when_found_ = true;
    return {Opening::State::kComing, keeping_->first_line};
  }
  return {Opening::State::kNone, keeping_->first_line};
}

bool AudioOutput::PickUp() {
  if (!keeping_->has_opened) {
    return false;
  }
  const std::lock_guard lock(keeping_->mutex);
  device_ = std::move(keeping_->opened);
  keeping_->has_opened = false;
  keeping_->playing = device_.get();
  if (keeping_->released) {
    device_->Release();
  }
  if (say_when_found_) {
    keeping_->news.emplace_back(played_ ? kBackLine : kFoundLine);
  }
  return true;
}

bool AudioOutput::Play(std::span<const std::int16_t> samples) {
  if (!device_ && !PickUp()) {
    return false;
  }
  if (const int volume = volume_percent_; device_->volume() != volume) {
    device_->SetVolume(volume);
  }
  if (device_->Play(samples, AudioClock::now() + kLongestSilence)) {
    played_ = true;
    return true;
  }
  {
    const std::lock_guard lock(keeping_->mutex);
    keeping_->playing = nullptr;
    keeping_->lost = std::move(device_);
    keeping_->wanted = true;
    keeping_->news.emplace_back(kLostLine);
  }
  keeping_->changed.notify_all();
  say_when_found_ = true;
  return false;
}

void AudioOutput::Release() {
  const std::lock_guard lock(keeping_->mutex);
  keeping_->released = true;
  if (keeping_->playing != nullptr) {
    keeping_->playing->Release();
  }
}

std::vector<std::string> AudioOutput::TakeNews() {
  const std::lock_guard lock(keeping_->mutex);
  return std::exchange(keeping_->news, {});
}

}  // namespace host

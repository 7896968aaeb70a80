// A PulseAudio server's stream, through the server's own client library. The stream asks the
// server for a period of its own: the server plays kPeriodUs of it between two wake-ups (a
// stream's buffer, less twice the least it asks for at a time, is what the server lets its
// sink play at once), and asks for as much again each time. The PC makes what the server asks
// for shortly before the server plays it, writes it in one piece, then waits for the next ask:
// nothing of ours is queued in front of the server's buffer. The library's main loop runs on
// the PC's thread, in its waits, so that the server wakes once a period and the PC twice (at
// the ask and when the period is due), and no thread of the library's between them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/audio_device/audio_device.h"

struct pa_stream;

namespace host {

class PulseConnection;

class PulseAudioDevice final : public AudioDevice {
 public:
  // Whether a PulseAudio server (or a stand-in of one) answers; none is started for it.
  static bool ServerAnswers();
  // The server's sinks by their descriptions, as SDL names them.
  static std::vector<std::string> Names();
  // Opened on one thread, the device is played on one other (the PC's) until it is closed.
  static std::variant<std::unique_ptr<AudioDevice>, std::string> Open(std::uint32_t rate,
                                                                      const std::string& name,
                                                                      int volume_percent);
  ~PulseAudioDevice() override;

  void Play(std::span<const std::int16_t> samples) override;
  // From any thread.
  void Release() override;

 private:
  PulseAudioDevice(std::uint32_t rate, int volume_percent,
                   std::unique_ptr<PulseConnection> connection);
  // A stream the server has given up (the server gone): the PC is paced by the wall clock from
  // then on, silent.
  void PaceLost(std::size_t samples);

  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  std::vector<std::int16_t> pending_;  // made by the PC, not yet written
  std::size_t asked_ = 0;              // what the server asked for when it was last looked at
  bool playing_ = false;               // the first period, the whole buffer, is written
  // When the PC is to make what the server last asked for.
  std::optional<std::chrono::steady_clock::time_point> due_;
  std::atomic<bool> released_ = false;
  std::optional<std::chrono::steady_clock::time_point> lost_at_;
  std::uint64_t samples_since_lost_ = 0;
};

}  // namespace host

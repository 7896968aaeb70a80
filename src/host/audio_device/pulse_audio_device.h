// A PulseAudio server's stream, through the server's own client library. The stream asks the
// server for a period of its own: the server plays kPeriodUs of it between two wake-ups (a
// stream's buffer, less twice the least it asks for at a time, is what the server lets its
// sink play at once), and asks for as much again each time. The PC makes what the server asks
// for shortly before the server plays it, writes it in one piece, then waits for the next ask:
// nothing of ours is queued in front of the server's buffer. The library's main loop runs on
// the PC's thread, in its waits, so that the server wakes once a period and the PC twice (at
// the ask and when the period is due), and no thread of the library's between them. Every wait
// for the server has a deadline: a server that is stopped answers nothing at all.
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
  enum class Server {
    kAnswers,
    kNone,    // nothing listens where the server would (none is started for fmnoise)
    kSilent,  // something listens, and does not answer by the deadline
  };
  // Whether a PulseAudio server (or a stand-in of one) answers.
  static Server Look(AudioClock::time_point deadline);
  // The server's sinks by their descriptions, as SDL names them; none when it does not answer
  // by the deadline.
  static std::optional<std::vector<std::string>> Names(AudioClock::time_point deadline);
  // Opened on one thread, the device is played on one other (the PC's) until it is handed
  // back to be closed.
  static OpenedDevice Open(std::uint32_t rate, const std::string& name, int volume_percent,
                           AudioClock::time_point deadline);
  ~PulseAudioDevice() override;

  bool Start(AudioClock::time_point deadline) override;
  bool Play(std::span<const std::int16_t> samples, AudioClock::time_point deadline) override;
  // From any thread.
  void Release() override;

 private:
  PulseAudioDevice(std::uint32_t rate, int volume_percent,
                   std::unique_ptr<PulseConnection> connection);

  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  std::vector<std::int16_t> pending_;  // made by the PC, not yet written
  std::size_t asked_ = 0;              // what the server asked for when it was last looked at
  bool gone_ = false;                  // the stream failed, or the server fell silent
  // When the PC is to make what the server last asked for.
  std::optional<AudioClock::time_point> due_;
  std::atomic<bool> released_ = false;
};

}  // namespace host

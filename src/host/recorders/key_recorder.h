// --record-keys FILE: the keys of a run as a key script, so that --keys @FILE replays it
// exactly. Every key a pass read is written by its pass (pN), the key that ended the final wait
// by the virtual time it was taken, one item a line, each by the name of its whole key word
// (Ctrl-Enter, not the Ctrl-J of the same character), which the script reads back to it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/byte_sink.h"
#include "host/recorders/recorder.h"
#include "machine/operation_observer.h"

namespace host {

class KeyRecorder final : public Recorder, public machine::OperationObserver {
 public:
  KeyRecorder(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink);

  void KeyTaken(std::uint64_t time_ns, machine::BiosKey key) override;
  void KeyPolled(std::uint64_t time_ns, std::uint64_t polls, std::string_view key_text) override;
  void KeyWaited(std::uint64_t time_ns, std::uint8_t character) override;
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

  // A key text as a key script writes it: a printable character as itself, else its name.
  static std::optional<std::string> KeyItem(std::string_view key_text);

 private:
  // The item of the key just taken, which the poll or the wait that took it writes.
  std::optional<std::string> TakenItem(std::string_view key_text) const;

  std::filesystem::path path_;
  std::unique_ptr<ByteSink> file_;
  machine::BiosKey taken_{};
};

}  // namespace host

// --record-keys FILE: the keys of a run as a key script, so that --keys @FILE replays it
// exactly. Every key a pass read is written by its pass (pN), the key that ended the final wait
// by the virtual time it was taken, one item a line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/output_file.h"
#include "machine/operation_observer.h"

namespace host {

class KeyRecorder final : public machine::OperationObserver {
 public:
  explicit KeyRecorder(const std::filesystem::path& path);

  void KeyPolled(std::uint64_t time_ns, std::string_view key_text) override;
  void KeyWaited(std::uint64_t time_ns, std::uint8_t character) override;
  std::optional<std::string> Commit();
  const std::filesystem::path& path() const { return file_.path(); }

  // A key text as a key script writes it: a printable character as itself, else its name.
  static std::optional<std::string> KeyItem(std::string_view key_text);

 private:
  OutputFile file_;
  std::uint64_t polls_ = 0;
};

}  // namespace host

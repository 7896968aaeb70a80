// The headless front end's typist: types the keys of a key script into the emulated PC.
//
// At every key read it first types the timed keys that are due by then, then the keys of the
// pass whose read it is. A key wait that finds the buffer empty idles until the next timed
// key; when the script has no timed key left, Enter answers the wait at once. Keys for a pass
// that never comes are never typed.
//
// The stop key (Esc for --seconds or --passes) is pressed at its time or pass like a scripted
// key, but held down: if the buffer is full it goes in at the next read that finds room, so a
// run always ends. It is not part of the script: it never keeps the final wait waiting.
#pragma once

#include <optional>
#include <vector>

#include "host/key_script.h"
#include "machine/host_link.h"

namespace host {

class ScriptedKeyboard final : public machine::HostLink {
 public:
  // stop_pass / stop_time_ns: Esc is pressed before that pass's key read / at that time.
  ScriptedKeyboard(const KeyScript& script, std::optional<std::uint64_t> stop_pass,
                   std::optional<std::uint64_t> stop_time_ns);

  void DeliverKeys(machine::Keyboard& keyboard, std::uint64_t now_ns,
                   machine::KeyRead read) override;
  std::uint64_t IdleUntil(std::uint64_t now_ns) override;

 private:
  bool StopDue(std::uint64_t now_ns) const;

  std::vector<ScriptedKey> timed_;    // by time, stable
  std::vector<ScriptedKey> by_pass_;  // by pass, stable
  std::size_t next_timed_ = 0;
  std::size_t next_by_pass_ = 0;
  std::uint64_t polls_ = 0;  // key reads of passes so far: the current pass number
  std::optional<std::uint64_t> stop_pass_;
  std::optional<std::uint64_t> stop_time_ns_;
  bool stop_typed_ = false;
};

}  // namespace host

// The headless front end's typist: types the keys of a key script into the emulated PC.
//
// At every key read it first types the timed keys that are due by then, then the keys of the
// pass whose read it is. A key wait that finds the buffer empty idles until the next timed
// key; when the script has no timed key left, Enter answers the wait at once. Keys for a pass
// that never comes are never typed.
//
// The stop key (stop_key.h) is pressed like a scripted key, but it is not part of the script:
// it never keeps the final wait waiting.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/run/key_script.h"
#include "host/run/stop_key.h"
#include "machine/host_link.h"

namespace host {

// A run whose keys all come from a script, with neither a stop moment nor an exit key in it,
// stops after this much virtual time.
inline constexpr std::uint64_t kDefaultRunNs = 10'000'000'000;

// The stop moments of such a run: the plan's, or the default's.
std::vector<Moment> ScriptedRunStops(const KeyScript& script, std::vector<Moment> stops);

// The keys of a script, typed as they fall due: the timed keys due by a key read, then those of
// the pass whose read it is. A live play that a link gives a script types them so too.
class KeyScriptTypist {
 public:
  explicit KeyScriptTypist(const KeyScript& script);

  void TypeDue(machine::Keyboard& keyboard, const machine::KeyLook& look);
  // The time of the next timed key, if one is left.
  std::optional<std::uint64_t> next_time_ns() const;

 private:
  std::vector<ScriptedKey> timed_;    // by time, stable
  std::vector<ScriptedKey> by_pass_;  // by pass, stable
  std::size_t next_timed_ = 0;
  std::size_t next_by_pass_ = 0;
};

class ScriptedKeyboard final : public machine::KeySource {
 public:
  ScriptedKeyboard(const KeyScript& script, std::vector<Moment> stops);

  void DeliverKeys(machine::Keyboard& keyboard, const machine::KeyLook& look) override;
  std::uint64_t IdleUntil(std::uint64_t now_ns) override;
  // Whether the last key wait was answered by the Enter typed for a script with no key left.
  bool answered_last_wait() const { return answered_last_wait_; }

 private:
  KeyScriptTypist typist_;
  StopKey stop_;
  bool answered_last_wait_ = false;
};

}  // namespace host

#include "host/run/scripted_keyboard.h"

#include <algorithm>

#include "machine/bios_keys.h"

namespace host {

std::vector<Moment> ScriptedRunStops(const KeyScript& script, std::vector<Moment> stops) {
  if (stops.empty() && !script.HasExitKey()) {
    stops.push_back(Moment::Time(kDefaultRunNs));
  }
  return stops;
}

KeyScriptTypist::KeyScriptTypist(const KeyScript& script) {
  for (const ScriptedKey& k : script.keys) {
    (k.when.is_pass() ? by_pass_ : timed_).push_back(k);
  }
  const auto earlier = [](const ScriptedKey& a, const ScriptedKey& b) {
    return a.when.at < b.when.at;
  };
  std::stable_sort(timed_.begin(), timed_.end(), earlier);
  std::stable_sort(by_pass_.begin(), by_pass_.end(), earlier);
}

void KeyScriptTypist::TypeDue(machine::Keyboard& keyboard, const machine::KeyLook& look) {
  for (; next_timed_ < timed_.size() && timed_[next_timed_].when.at <= look.now_ns; ++next_timed_) {
    keyboard.Type(timed_[next_timed_].key);  // a full buffer drops it, as the BIOS does
  }
  if (look.read == machine::KeyRead::Poll) {
    for (; next_by_pass_ < by_pass_.size() && by_pass_[next_by_pass_].when.at <= look.polls;
         ++next_by_pass_) {
      keyboard.Type(by_pass_[next_by_pass_].key);
    }
  }
}

std::optional<std::uint64_t> KeyScriptTypist::next_time_ns() const {
  return next_timed_ < timed_.size() ? std::optional(timed_[next_timed_].when.at) : std::nullopt;
}

ScriptedKeyboard::ScriptedKeyboard(const KeyScript& script, std::vector<Moment> stops)
    : typist_(script), stop_(std::move(stops)) {}

void ScriptedKeyboard::DeliverKeys(machine::Keyboard& keyboard, const machine::KeyLook& look) {
  typist_.TypeDue(keyboard, look);
  stop_.Press(keyboard, look);
  if (look.read == machine::KeyRead::Wait) {
    answered_last_wait_ = keyboard.empty() && !typist_.next_time_ns();
    if (answered_last_wait_) {
      keyboard.Type(*machine::KeyForName("Enter"));
    }
  }
}

std::uint64_t ScriptedKeyboard::IdleUntil(std::uint64_t now_ns) {
  std::uint64_t until = typist_.next_time_ns().value_or(now_ns);
  if (const auto stop_ns = stop_.next_time_ns()) {
    until = std::min(until, *stop_ns);
  }
  return std::max(until, now_ns);
}

}  // namespace host

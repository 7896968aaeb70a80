#include "host/scripted_keyboard.h"

#include <algorithm>

#include "machine/bios_keys.h"

namespace host {

ScriptedKeyboard::ScriptedKeyboard(const KeyScript& script, std::optional<std::uint64_t> stop_pass,
                                   std::optional<std::uint64_t> stop_time_ns)
    : stop_pass_(stop_pass), stop_time_ns_(stop_time_ns) {
  for (const ScriptedKey& k : script.keys) {
    (k.when == ScriptedKey::When::Time ? timed_ : by_pass_).push_back(k);
  }
  const auto earlier = [](const ScriptedKey& a, const ScriptedKey& b) { return a.at < b.at; };
  std::stable_sort(timed_.begin(), timed_.end(), earlier);
  std::stable_sort(by_pass_.begin(), by_pass_.end(), earlier);
}

bool ScriptedKeyboard::StopDue(std::uint64_t now_ns) const {
  return (stop_time_ns_ && *stop_time_ns_ <= now_ns) || (stop_pass_ && *stop_pass_ <= polls_);
}

void ScriptedKeyboard::DeliverKeys(machine::Keyboard& keyboard, std::uint64_t now_ns,
                                   machine::KeyRead read) {
  for (; next_timed_ < timed_.size() && timed_[next_timed_].at <= now_ns; ++next_timed_) {
    keyboard.Type(timed_[next_timed_].key);  // a full buffer drops it, as the BIOS does
  }
  if (read == machine::KeyRead::Poll) {
    ++polls_;
    for (; next_by_pass_ < by_pass_.size() && by_pass_[next_by_pass_].at <= polls_;
         ++next_by_pass_) {
      keyboard.Type(by_pass_[next_by_pass_].key);
    }
  }
  if (!stop_typed_ && StopDue(now_ns)) {
    stop_typed_ = keyboard.Type(*machine::KeyForName("Esc"));
  }
  if (read == machine::KeyRead::Wait && keyboard.empty() && next_timed_ == timed_.size()) {
    keyboard.Type(*machine::KeyForName("Enter"));
  }
}

std::uint64_t ScriptedKeyboard::IdleUntil(std::uint64_t now_ns) {
  std::uint64_t until = next_timed_ < timed_.size() ? timed_[next_timed_].at : now_ns;
  if (!stop_typed_ && stop_time_ns_) {
    until = std::min(until, *stop_time_ns_);
  }
  return std::max(until, now_ns);
}

}  // namespace host

#include "host/scripted_keyboard.h"

#include <algorithm>

#include "machine/bios_keys.h"

namespace host {

ScriptedKeyboard::ScriptedKeyboard(const KeyScript& script, std::optional<std::uint64_t> stop_pass,
                                   std::optional<std::uint64_t> stop_time_ns) {
  for (const ScriptedKey& k : script.keys) {
    (k.when == ScriptedKey::When::Time ? timed_ : by_pass_).push_back(k);
  }
  const machine::BiosKey esc = *machine::KeyForName("Esc");
  if (stop_pass) {
    by_pass_.push_back({ScriptedKey::When::Pass, *stop_pass, esc});
  }
  if (stop_time_ns) {
    timed_.push_back({ScriptedKey::When::Time, *stop_time_ns, esc});
  }
  const auto earlier = [](const ScriptedKey& a, const ScriptedKey& b) { return a.at < b.at; };
  std::stable_sort(timed_.begin(), timed_.end(), earlier);
  std::stable_sort(by_pass_.begin(), by_pass_.end(), earlier);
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
  } else if (keyboard.empty() && next_timed_ == timed_.size()) {
    keyboard.Type(*machine::KeyForName("Enter"));
  }
}

std::uint64_t ScriptedKeyboard::IdleUntil(std::uint64_t now_ns) {
  return next_timed_ < timed_.size() ? timed_[next_timed_].at : now_ns;
}

}  // namespace host

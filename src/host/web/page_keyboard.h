// The live play's keyboard: the person's keys, as the window's (LiveKeyboard), and the keys of
// the script a link gave, typed at their moments as a headless run types them, so that the
// play is the link's run for as long as the person types nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "host/interactive/live_keyboard.h"
#include "host/run/key_script.h"
#include "host/run/scripted_keyboard.h"
#include "machine/host_link.h"

namespace host {

class PageKeyboard final : public machine::KeySource {
 public:
  PageKeyboard(std::vector<Moment> stops, const KeyScript& script)
      : person_(std::move(stops)), script_(script) {}

  void Type(machine::BiosKey key) { person_.Type(key); }

  void DeliverKeys(machine::Keyboard& keyboard, const machine::KeyLook& look) override;
  // A frame at a time, as a live run idles, but no later than the script's next key.
  std::uint64_t IdleUntil(std::uint64_t now_ns) override;

 private:
  LiveKeyboard person_;
  KeyScriptTypist script_;
};

}  // namespace host

// An emulated PC with a host that types a list of keys at the first key read.
#pragma once

#include <memory>
#include <vector>

#include "machine/emulated_pc.h"

namespace testing_support {

class TypeAheadHost : public machine::KeySource {
 public:
  void DeliverKeys(machine::Keyboard& keyboard, const machine::KeyLook&) override {
    for (const machine::BiosKey& key : pending) {
      keyboard.Type(key);
    }
    pending.clear();
  }
  // A wait with nothing typed idles a millisecond at a time until a key arrives.
  std::uint64_t IdleUntil(std::uint64_t now_ns) override {
    ++idles;
    if (idles == idle_until_key) {
      pending.push_back({0x0D, 0x1C});
    }
    return now_ns + 1'000'000;
  }

  std::vector<machine::BiosKey> pending;
  int idles = 0;
  int idle_until_key = 3;
};

struct PcFixture {
  explicit PcFixture(machine::PcConfig config = {})
      : pc(std::make_unique<machine::EmulatedPc>(std::move(config), host)) {}

  // Runs an operation that ends the program and gives its exit status.
  template <typename Operation>
  int EndStatus(Operation operation) {
    try {
      operation();
    } catch (const machine::ProgramEnded& end) {
      return end.exit_status;
    }
    return -1;
  }

  TypeAheadHost host;
  std::unique_ptr<machine::EmulatedPc> pc;
};

}  // namespace testing_support

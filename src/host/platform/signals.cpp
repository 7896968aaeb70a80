#include "host/platform/signals.h"

#include <atomic>
#include <csignal>

namespace host {
namespace {

constexpr int kExitBySignalBase = 128;

std::atomic<PowerSwitch*> g_power = nullptr;

void SwitchOff(int signal_number) {
  if (PowerSwitch* power = g_power.load()) {
    power->SwitchOff(kExitBySignalBase + signal_number);
  }
}

void Install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

PowerSwitchOnSignals::PowerSwitchOnSignals(PowerSwitch& power) {
  g_power.store(&power);
  Install(SwitchOff);
}

PowerSwitchOnSignals::~PowerSwitchOnSignals() {
  Install(SIG_DFL);
  g_power.store(nullptr);
}

}  // namespace host

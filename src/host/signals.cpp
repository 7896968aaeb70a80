#include "host/signals.h"

#include <atomic>
#include <csignal>

namespace host {
namespace {

std::atomic<machine::EmulatedPc*> g_pc = nullptr;
volatile std::sig_atomic_t g_signal = 0;

void SwitchOff(int signal_number) {
  g_signal = signal_number;
  if (machine::EmulatedPc* pc = g_pc.load()) {
    pc->SwitchOff();
  }
}

void Install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

PowerSwitchOnSignals::PowerSwitchOnSignals(machine::EmulatedPc& pc) {
  g_signal = 0;
  g_pc.store(&pc);
  Install(SwitchOff);
}

PowerSwitchOnSignals::~PowerSwitchOnSignals() {
  Install(SIG_DFL);
  g_pc.store(nullptr);
}

int PowerSwitchOnSignals::signal_number() const {
  return g_signal;
}

}  // namespace host

#include "host/platform/signals.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace host {
namespace {

constexpr int kExitBySignalBase = 128;
constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

std::atomic<PowerSwitch*> g_power = nullptr;
std::atomic<int> g_signalled_status = 0;
std::atomic<bool> g_finishing = false;
std::atomic<bool> g_finish_at_once = false;

void OnSignal(int signal_number) {
  int none = 0;
  const bool first =
      g_signalled_status.compare_exchange_strong(none, kExitBySignalBase + signal_number);
  if (!first || g_finishing.load()) {
    g_finish_at_once = true;
  }
  if (PowerSwitch* power = g_power.load()) {
    power->SwitchOff(g_signalled_status.load());
  }
}

// What each signal did before: put back when the handlers go.
struct sigaction g_before[std::size(kTerminatingSignals)];

}  // namespace

PowerSwitchOnSignals::PowerSwitchOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for another program comes back, to look whether to stop waiting.
  for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
    sigaction(kTerminatingSignals[i], nullptr, &g_before[i]);
    // A signal ignored by whoever started us (a background job's Ctrl-C, nohup's hangup)
    // stays ignored.
    if (g_before[i].sa_handler != SIG_IGN) {
      sigaction(kTerminatingSignals[i], &action, nullptr);
    }
  }
}

PowerSwitchOnSignals::~PowerSwitchOnSignals() {
  for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
    sigaction(kTerminatingSignals[i], &g_before[i], nullptr);
  }
  g_power.store(nullptr);
}

void PowerSwitchOnSignals::Attach(PowerSwitch& power) {
  g_power.store(&power);
  if (const int status = g_signalled_status.load(); status != 0) {
    power.SwitchOff(status);
  }
}

void PowerSwitchOnSignals::Finishing() {
  g_finishing = true;
}

int PowerSwitchOnSignals::signalled_status() const {
  return g_signalled_status.load();
}

bool FinishAtOnce() {
  return g_finish_at_once.load();
}

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace host

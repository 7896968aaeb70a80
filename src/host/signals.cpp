#include "host/signals.h"

#include <atomic>
#include <csignal>

namespace host {
namespace {

constexpr int kExitBySignalBase = 128;

std::atomic<Session*> g_session = nullptr;

void SwitchOff(int signal_number) {
  if (Session* session = g_session.load()) {
    session->SwitchOff(kExitBySignalBase + signal_number);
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

PowerSwitchOnSignals::PowerSwitchOnSignals(Session& session) {
  g_session.store(&session);
  Install(SwitchOff);
}

PowerSwitchOnSignals::~PowerSwitchOnSignals() {
  Install(SIG_DFL);
  g_session.store(nullptr);
}

}  // namespace host

#include "host/platform/thread_timing.h"

#include <sys/prctl.h>

namespace host {
namespace {

constexpr unsigned long kTimerSlackNs = 1;  // the least Linux takes; 0 means its default

}  // namespace

void WakeThisThreadOnTime() {
  ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
}

}  // namespace host

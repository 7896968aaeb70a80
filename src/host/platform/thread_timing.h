// How precisely the calling thread's sleeps end.
#pragma once

namespace host {

// Asks the kernel to end this thread's timed sleeps as close to their time as it can: Linux
// otherwise lets a sleep run up to 50 us long (the timer slack) to wake threads together, a
// fifth of a register write's time on a serial line.
void WakeThisThreadOnTime();

}  // namespace host

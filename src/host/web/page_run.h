// A headless run inside the page, with the meaning of the native headless run: keys from a key
// script, Esc pressed at `seconds` or before pass `passes`, 10 virtual seconds when neither is
// given and the script has no exit key; as fast as the host allows. What the native run writes
// to files and standard output it gives back in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/plan/run_options.h"

namespace host {

struct PageRunOptions {
  // The options of the page's run() by its names ("speed", "keys"), as text: the run plan takes
  // each as the command line takes --speed, --keys.
  std::vector<std::pair<std::string, std::string>> given{};
  bool trace = false;
  bool audio = false;
};

// The names of run()'s options that are options of a run: seconds, passes, speed, opl, keys.
const std::vector<std::string>& PageRunOptionNames();

struct PageRunResult {
  int status;
  std::string screen;  // the final text screen, exactly as the headless run's standard output
  std::string trace;   // the trace, when asked for
  std::string wav;     // the bytes of --audio x.wav, when asked for
};

// The plan of a run of those options, as RunInPage makes it (the live play's too). Throws
// PlanRefusal, with the line the command line gives for the same value ("--speed 1000000000:
// not a speed from 0.001 to 1000"), for a bad option.
RunPlan PagePlan(const PageRunOptions& options);

PageRunResult RunInPage(const PageRunOptions& options);

// A link's run: its fragment, "core=mame&speed=2&keys=1s:K,3s:P" (each value percent-encoded,
// as a browser writes it), as the options of the run (core is run()'s opl); a field that is not
// one of those three is refused with a PlanRefusal. Its values are checked by PagePlan.
PageRunOptions LinkOptions(std::string_view fragment);
// What a link's run plays, said before it starts. plays: "This link plays a run: core mame,
// speed 4, keys K at 1 s, X at 2 s." (the speed where it is not 1, the first keys); flashes:
// where its speed makes the picture flash more than three times a second, a line that says so
// and what the page does about it, else empty. Throws PlanRefusal for a link that is not one.
struct LinkSummary {
  std::string plays;
  std::string flashes;
};
LinkSummary SummaryOf(std::string_view fragment);
// The fragment of the link of a run: its core, its speed and the keys that it has been given
// so far (a key script).
std::string LinkOf(const RunPlan& plan, std::string_view keys);

}  // namespace host

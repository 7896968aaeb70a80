// A headless run inside the page, with the meaning of the native headless run: keys from a key
// script, Esc pressed at `seconds` or before pass `passes`, 10 virtual seconds when neither is
// given and the script has no exit key; as fast as the host allows. What the native run writes
// to files and standard output it gives back in memory.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/run/run_plan.h"

namespace host {

struct PageRunOptions {
  std::string seconds{};  // "2.5", or as a key script's time, "300ms"; empty: none
  std::optional<double> passes{};
  std::optional<double> speed{};
  std::string opl{};   // a core's name; empty: the default
  std::string keys{};  // a key script
  bool trace = false;
  bool audio = false;
};

struct PageRunResult {
  int status;
  std::string screen;  // the final text screen, exactly as the headless run's standard output
  std::string trace;   // the trace, when asked for
  std::string wav;     // the bytes of --audio x.wav, when asked for
};

// One line that names the option and what is wrong with it: "opl: 'x' is not a core (...)".
class PageRunError : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The plan of a run of those options, as RunInPage makes it (the live play's too).
RunPlan PagePlan(const PageRunOptions& options);

PageRunResult RunInPage(const PageRunOptions& options);

// A link's run: its fragment, "core=mame&speed=2&keys=1s:K,3s:P" (each value percent-encoded,
// as a browser writes it), as the options of the run; a field that is not one of those three
// is refused. Its values are checked by PagePlan.
PageRunOptions LinkOptions(std::string_view fragment);
// The fragment of the link of a run: its core, its speed and the keys that it has been given
// so far (a key script).
std::string LinkOf(const RunPlan& plan, std::string_view keys);

}  // namespace host

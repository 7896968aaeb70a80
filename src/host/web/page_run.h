// The page's runs. A headless run inside the page (the API's run()), with the meaning of the
// native headless run: keys from a key script, Esc pressed at `seconds` or before pass
// `passes`, 10 virtual seconds when neither is given and the script has no exit key; as fast as
// the host allows, what the native run writes to files and standard output given back in
// memory. And a link's run: the live play of the options its fragment names.
//
// Both take the options table's rows by name (a row's run_field in run(), its link_field in a
// link), through the run plan's builder: what the command line refuses, they refuse with its
// line, and a name that no row has is refused by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/plan/run_options.h"

namespace host {

// A field of run()'s options or of a link, as the page was given it.
struct PageField {
  enum class Kind { Text, Number, Boolean, Other };
  std::string name;
  // The text; a number as JavaScript writes it (String(value)); "true" or "false"; for any
  // other value, what it is ("an object", "null").
  std::string value;
  Kind kind = Kind::Text;
};

struct PageRunResult {
  int status;
  std::string screen;  // the final text screen, exactly as the headless run's standard output
  std::string trace;   // the trace, when asked for
  std::string wav;     // the bytes of --audio x.wav, when asked for
};

// The plan of a headless run of run()'s fields, as RunInPage makes it. Throws PlanRefusal, with
// the line the command line gives for the same value ("--speed 1000000000: not a speed from
// 0.001 to 1000"), for a bad one.
RunPlan RunPlanOf(const std::vector<PageField>& fields);
PageRunResult RunInPage(const std::vector<PageField>& fields);

// A link's fields: its fragment, "core=mame&speed=2&keys=1s:K,3s:P", each name and value
// percent-decoded (as a browser writes them).
std::vector<PageField> LinkFields(std::string_view fragment);
// The plan of a link's run; throws PlanRefusal as RunPlanOf does.
RunPlan LinkPlan(std::string_view fragment);
// What a link's run plays, said before it starts. plays: "This link plays a run: core mame,
// speed 4, keys K at 1 s, X at 2 s." (the speed where it is not 1, the first keys); flashes:
// where its speed makes the picture flash more than three times a second, a line that says so
// and what the page does about it, else empty. Throws PlanRefusal for a link that is not one.
struct LinkSummary {
  std::string plays;
  std::string flashes;
};
LinkSummary SummaryOf(std::string_view fragment);
// The fragment of the link of a run that a fragment started, with the keys that it has been
// given so far (a key script) in place of the fragment's own.
std::string LinkOf(std::string_view fragment, std::string_view keys);

}  // namespace host

// The front ends that can carry out a run, as one table: the command line's choice of one, the
// default (the first that is available here), and --help read it.
#pragma once

#include <span>
#include <string_view>

#include "host/run/run_plan.h"

namespace host {

struct FrontEnd {
  std::string_view option;       // "--window"
  std::string_view description;  // for --help
  bool scripted;                 // its keys come from a key script, not a person
  bool (*available)();           // whether it can run here, for the default choice
  // When it is chosen and cannot run here, what it needs (the command line is refused), or
  // nothing (it says at the start of its run why it cannot).
  std::string_view needs;
  int (*run)(const RunPlan& plan);
};

// In the order in which the default is looked for.
std::span<const FrontEnd> FrontEnds();

}  // namespace host

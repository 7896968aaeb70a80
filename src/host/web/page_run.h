// A headless run inside the page, with the meaning of the native headless run: keys from a key
// script, Esc pressed at `seconds` or before pass `passes`, 10 virtual seconds when neither is
// given and the script has no exit key; as fast as the host allows. What the native run writes
// to files and standard output it gives back in memory.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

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

PageRunResult RunInPage(const PageRunOptions& options);

}  // namespace host

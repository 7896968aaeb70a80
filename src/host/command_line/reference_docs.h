// The manual page and the bash completion, made from the tables of the command line: the front
// ends, the options of a run with their outputs and cores, the hotkeys. Each is a source file
// of prose or shell code (share/fmnoise.1.in, share/fmnoise.bash-completion.in) in which every
// line "generated: PART" (a roff or shell comment) becomes that part, made from the tables; the
// build writes the results, and they are what is installed.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// A source that names a part there is none of.
class ReferenceSourceError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ManualPage(std::string_view source);
std::string BashCompletion(std::string_view source);

}  // namespace host

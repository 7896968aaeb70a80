#include "machine/command_interpreter.h"

#include <cctype>
#include <string>

namespace machine {
namespace {

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  return text;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

}  // namespace

void CommandInterpreter::Run(std::string_view command_line) {
  std::string_view rest = SkipBlanks(command_line);
  // "/C": run the command that follows, then exit.
  if (rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c')) {
    rest = SkipBlanks(rest.substr(2));
  }
  const std::string verb = UpperCase(rest.substr(0, rest.find_first_of(" \t")));
  if (verb.empty()) {
    return;
  }
  if (verb == "VGA13") {
    video_.SetMode(kModeVga320x200);
    return;
  }
  console_.Print(kBadCommand);
  console_.NewLine();
}

}  // namespace machine

// The command interpreter that the emulated disk holds as C:\COMMAND.COM.
//
// It knows one external command, VGA13, which switches the display to 320x200 with 256 colours
// through the BIOS; every other command gets DOS's answer on the console.
//
// Source: MS-DOS's COMMAND.COM ("/C" and its answer to an unknown command: documented in the
// MS-DOS manuals). VGA13 stands for a small utility of the time; that it only sets mode 13h
// through the BIOS is assumed.
#pragma once

#include <string_view>

#include "machine/console.h"
#include "machine/video.h"

namespace machine {

inline constexpr std::string_view kBadCommand = "Bad command or file name";

class CommandInterpreter {
 public:
  CommandInterpreter(Video& video, Console& console) : video_(video), console_(console) {}

  // Runs an interpreter command line such as "/C VGA13".
  void Run(std::string_view command_line);

 private:
  Video& video_;
  Console& console_;
};

}  // namespace machine

// The emulated DOS: its environment, a small disk, and the EXEC of the command interpreter.
//
// Nothing here starts a host process or reads the host's environment: the interpreter named by
// COMSPEC is the built-in one of command_interpreter.h, found on the emulated disk.
//
// Sources: Microsoft, "MS-DOS Programmer's Reference" (the environment block, EXEC's error
// codes of INT 21h function 4Bh, the critical-error codes of INT 24h: documented). The error
// numbers each failure stops the program with are those of the program's language run-time
// (documented in its manuals); the emulated disk's drives are assumed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/command_interpreter.h"

namespace machine {

struct DosConfig {
  // The environment block, one "NAME=value" text an entry.
  std::vector<std::string> environment{"COMSPEC=C:\\COMMAND.COM"};
};

// Why DOS could not start a program: a DOS error code (INT 21h, AX on return), or a critical
// error code (INT 24h, the low byte of DI) raised while the file was being read.
struct ExecFailure {
  enum class Kind { DosError, CriticalError } kind;
  int code;
};

// The error number with which the program stops when the interpreter cannot be started.
int ErrorNumberFor(ExecFailure failure);

// The value of the COMSPEC entry: the name in capitals at the start of an entry, then "=";
// the value starts after it, leading blanks skipped.
std::optional<std::string> ComspecValue(const std::vector<std::string>& environment);

// The emulated disks: drive C: holds the interpreter in its root folder; A: and B: are floppy
// drives with no disk in them; no other drive exists.
std::optional<ExecFailure> FindProgramFile(std::string_view path);

class Dos {
 public:
  Dos(DosConfig config, Video& video, CommandInterpreter& interpreter)
      : config_(std::move(config)), video_(video), interpreter_(interpreter) {}

  // Runs "/C command" through the interpreter named by COMSPEC. Gives the error number of the
  // error stop when there is no COMSPEC entry or the interpreter cannot be started.
  std::optional<int> RunCommand(std::string_view command);

 private:
  DosConfig config_;
  Video& video_;
  CommandInterpreter& interpreter_;
};

}  // namespace machine

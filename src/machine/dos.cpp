#include "machine/dos.h"

#include <array>
#include <cctype>

#include "machine/machine.h"

namespace machine {
namespace {

struct ErrorMapping {
  int code;
  int error_number;
};

// DOS error codes of a failed EXEC, and the error numbers they stop the program with.
constexpr std::array<ErrorMapping, 9> kDosErrors{{
    {2, 53},   // file not found
    {15, 53},  // invalid drive
    {18, 53},  // no more files
    {3, 76},   // path not found
    {4, 67},   // too many open files
    {5, 75},   // access denied
    {16, 75},  // attempt to remove the current directory
    {8, 7},    // not enough memory
    {17, 74},  // not the same device
}};

// Critical-error codes reported while the interpreter's file is read.
constexpr std::array<ErrorMapping, 10> kCriticalErrors{{
    {0, 70},   // disk write-protected
    {1, 57},   // unknown unit
    {12, 57},  // general failure
    {2, 71},   // drive not ready
    {4, 72},   // data error (CRC)
    {6, 72},   // seek error
    {7, 72},   // unknown media type
    {8, 72},   // sector not found
    {10, 72},  // write fault
    {11, 72},  // read fault
}};
constexpr ErrorMapping kPrinterOutOfPaper{9, 27};
constexpr int kOtherReason = 51;

constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosInvalidDrive = 15;
constexpr int kCriticalDriveNotReady = 2;

constexpr std::string_view kComspec = "COMSPEC=";
constexpr std::string_view kInterpreterFile = "COMMAND.COM";

}  // namespace

int ErrorNumberFor(ExecFailure failure) {
  if (failure.kind == ExecFailure::Kind::DosError) {
    for (const ErrorMapping& m : kDosErrors) {
      if (m.code == failure.code) {
        return m.error_number;
      }
    }
    return kOtherReason;
  }
  for (const ErrorMapping& m : kCriticalErrors) {
    if (m.code == failure.code) {
      return m.error_number;
    }
  }
  return failure.code == kPrinterOutOfPaper.code ? kPrinterOutOfPaper.error_number : kOtherReason;
}

std::optional<std::string> ComspecValue(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    if (entry.starts_with(kComspec)) {
      std::string_view value = std::string_view(entry).substr(kComspec.size());
      while (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
      }
      return std::string(value);
    }
  }
  return std::nullopt;
}

std::optional<ExecFailure> FindProgramFile(std::string_view path) {
  std::string name;
  for (const char c : path) {
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  char drive = 'C';  // the current drive
  if (name.size() >= 2 && name[1] == ':') {
    drive = name[0];
    name.erase(0, 2);
  }
  if (drive == 'A' || drive == 'B') {
    return ExecFailure{ExecFailure::Kind::CriticalError, kCriticalDriveNotReady};
  }
  if (drive != 'C') {
    return ExecFailure{ExecFailure::Kind::DosError, kDosInvalidDrive};
  }
  if (name.starts_with('\\')) {
    name.erase(0, 1);  // the current folder is the root
  }
  if (name.find('\\') != std::string::npos) {
    return ExecFailure{ExecFailure::Kind::DosError, kDosPathNotFound};  // C: has no sub-folders
  }
  if (name != kInterpreterFile) {
    return ExecFailure{ExecFailure::Kind::DosError, kDosFileNotFound};
  }
  return std::nullopt;
}

std::optional<int> Dos::RunCommand(std::string_view command) {
  const std::optional<std::string> interpreter_path = ComspecValue(config_.environment);
  if (!interpreter_path) {
    return kErrorIllegalRequest;
  }
  const std::string command_line = "/C " + std::string(command);
  // The interpreter gets the machine in its normal state: the cursor shown. Nothing of the
  // program's is hooked into the emulated PC, so there is nothing else to take down.
  TextCursor& cursor = video_.cursor();
  const TextCursor before = cursor;
  cursor.visible = true;
  if (const auto failure = FindProgramFile(*interpreter_path)) {
    return ErrorNumberFor(*failure);
  }
  interpreter_.Run(command_line);
  // The display mode stays as the command left it; the cursor goes back where it was.
  cursor.row = before.row;
  cursor.column = before.column;
  cursor.visible = before.visible;
  return std::nullopt;
}

}  // namespace machine

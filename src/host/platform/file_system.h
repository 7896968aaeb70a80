// What a run's plan asks of the files before the run begins: a key script's bytes, whether an
// output's folder is there and how long a name it takes, whether two outputs name one file, and
// whether a program that an output needs is installed. The command line gives the plan this
// system's files (NativeFileSystem); the page, which names no file, gives it a file system
// without any, so that none of this is linked into the page.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // A file's bytes, or why there are none.
  struct Contents {
    std::optional<std::string> bytes;  // at most `most` + 1 of them, so that a longer file shows
    std::string_view why_not;          // when there are none, a reason beyond "cannot read", or ""
  };
  virtual Contents Read(const std::filesystem::path& file, std::size_t most) const = 0;
  virtual bool IsFolder(const std::filesystem::path& path) const = 0;
  // The longest file name, in bytes, that the file system of a folder takes.
  virtual std::size_t LongestFileName(const std::filesystem::path& folder) const = 0;
  // Something there already that is not a plain file: a device such as /dev/null, a pipe.
  virtual bool IsDevice(const std::filesystem::path& path) const = 0;
  // Whether two paths name one file, either of them perhaps not made yet.
  virtual bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) const = 0;
  // Whether a program of this name can be found on PATH.
  virtual bool ProgramOnPath(std::string_view program) const = 0;
};

// The files of this POSIX system.
const FileSystem& NativeFileSystem();

}  // namespace host

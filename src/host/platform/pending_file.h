// A file that appears under its name only when it is complete.
//
// Everything is written to a temporary file beside the final one and renamed into place by
// Commit; a file that is dropped leaves nothing behind. The temporary file is created
// exclusively, never through a link that someone planted, under a name that cannot be
// guessed (".NAME.<random>.partial", the NAME part cut so that the whole fits the file
// system's limit). A name that is a device or a pipe already (/dev/null, /dev/stdout) is
// written directly.
//
// A scratch file is made the same way for another program to read or write by its name while
// a recording is made (the video encoder's picture and sound): it is never renamed into place,
// and it goes when the object goes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

class PendingFile {
 public:
  enum class Role { Output, Scratch };

  // A scratch file is named after final_path and lies beside it.
  explicit PendingFile(std::filesystem::path final_path, Role role = Role::Output);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::filesystem::path& path() const { return final_path_; }
  const std::filesystem::path& temp_path() const { return temp_path_; }
  // The file, open for writing from its start; none when it could not be made.
  std::FILE* stream() const { return stream_; }
  // Why it could not be made, when it could not.
  const std::optional<std::string>& open_error() const { return open_error_; }
  // Closes the stream, for a file that another program writes by its name.
  void CloseStream();
  void Discard();
  // The end of a file whose writing may have failed: dropped with that reason if it did,
  // closed and renamed into place otherwise (a scratch file is only closed); gives the reason
  // when that fails.
  std::optional<std::string> Finish(const std::optional<std::string>& write_error);

 private:
  std::optional<std::string> Commit();

  std::filesystem::path final_path_;
  std::filesystem::path temp_path_;
  Role role_;
  std::FILE* stream_ = nullptr;
  std::optional<std::string> open_error_;
  bool device_ = false;
  bool done_ = false;
};

// The longest file name, in bytes, that the file system of a folder takes.
std::size_t LongestFileName(const std::filesystem::path& folder);

}  // namespace host

// A file that appears under its name only when it is complete.
//
// Everything is written to a temporary name beside the final one (".NAME.partial-PID") and
// renamed into place by Commit. A file that is dropped leaves nothing behind. A name that is a
// device or a pipe already (/dev/null, /dev/stdout) is written directly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

class PendingFile {
 public:
  explicit PendingFile(std::filesystem::path final_path);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::filesystem::path& path() const { return final_path_; }
  const std::filesystem::path& temp_path() const { return temp_path_; }
  // Renames the written file into place; gives the reason when that fails.
  std::optional<std::string> Commit();
  void Discard();
  // The end of a file whose writing may have failed: dropped with that reason if it did,
  // committed otherwise.
  std::optional<std::string> Finish(const std::optional<std::string>& write_error);

 private:
  std::filesystem::path final_path_;
  std::filesystem::path temp_path_;
  bool device_ = false;
  bool done_ = false;
};

}  // namespace host

// A file that appears under its name only when it is complete.
//
// Everything is written to a temporary name beside the final one (".NAME.partial-PID") and
// renamed into place by Commit. A file that is dropped, or whose writing failed, leaves nothing
// behind. A write that fails is remembered, not thrown, so that one full disk does not stop the
// other outputs of a run.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path final_path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  // Closes the file and renames it into place; gives the reason when it cannot be written.
  std::optional<std::string> Commit();

  const std::filesystem::path& path() const { return final_path_; }

 private:
  void Discard();

  std::filesystem::path final_path_;
  std::filesystem::path temp_path_;
  std::FILE* file_ = nullptr;
  std::optional<std::string> error_;
};

}  // namespace host

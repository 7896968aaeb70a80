// A byte stream to a file that appears under its name only when it is complete (see
// pending_file.h). A write that fails is remembered, not thrown, so that one full disk does not
// stop the other outputs of a run; Commit reports it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/pending_file.h"

namespace host {

class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path final_path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  // Overwrites bytes already written, at `offset` from the start (a header's sizes).
  void Patch(std::uint64_t offset, std::string_view bytes);
  std::uint64_t size() const { return size_; }
  // Closes the file and renames it into place; gives the reason when it cannot be written.
  std::optional<std::string> Commit();

  const std::filesystem::path& path() const { return pending_.path(); }

 private:
  void Fail();

  PendingFile pending_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::optional<std::string> error_;
};

}  // namespace host

// A byte sink that is a file: written under a temporary name beside the final one and renamed
// into place by Commit, or a scratch file that Commit only closes (pending_file.h).
#pragma once

#include <filesystem>
#include <memory>

#include "host/platform/byte_sink.h"
#include "host/platform/pending_file.h"

namespace host {

class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::filesystem::path final_path,
                    PendingFile::Role role = PendingFile::Role::Output)
      : pending_(std::move(final_path), role) {}

  // Where the bytes are until the file is in place: a scratch file's name for another program.
  const std::filesystem::path& temp_path() const { return pending_.temp_path(); }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override;
  std::uint64_t size() const override { return size_; }
  std::optional<std::string> Commit() override;

 private:
  void Fail();

  PendingFile pending_;
  std::uint64_t position_ = 0;  // where the stream stands
  std::uint64_t size_ = 0;
  std::optional<std::string> error_;
};

// The file sinks of a run on this machine; "-" is standard output.
std::unique_ptr<ByteSink> OpenFileSink(const std::filesystem::path& path);

}  // namespace host

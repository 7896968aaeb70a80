// A byte sink that is a file: written under a temporary name beside the final one and renamed
// into place by Commit (pending_file.h).
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/platform/byte_sink.h"
#include "host/platform/pending_file.h"

namespace host {

class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::filesystem::path final_path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void WriteAt(std::uint64_t offset, std::string_view bytes) override;
  std::uint64_t size() const override { return size_; }
  std::optional<std::string> Commit() override;

 private:
  void Fail();

  PendingFile pending_;
  std::FILE* file_ = nullptr;
  std::uint64_t position_ = 0;  // where the stream stands
  std::uint64_t size_ = 0;
  std::optional<std::string> error_;
};

// The file sinks of a run on this machine.
std::unique_ptr<ByteSink> OpenFileSink(const std::filesystem::path& path);

}  // namespace host

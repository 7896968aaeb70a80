// A byte sink in memory, for a page, which has no files: its bytes are handed on whole when
// it is committed (to the caller of a run, or to the person as a download), and dropped when
// it is not.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "host/platform/byte_sink.h"

namespace host {

class MemorySink final : public ByteSink {
 public:
  using Committed = std::function<void(std::string bytes)>;
  explicit MemorySink(Committed committed) : committed_(std::move(committed)) {}

  void WriteAt(std::uint64_t offset, std::string_view bytes) override;
  std::uint64_t size() const override { return bytes_.size(); }
  std::optional<std::string> Commit() override;
  // What has been written so far (nothing once committed).
  std::string_view bytes() const { return bytes_; }

 private:
  Committed committed_;
  std::string bytes_;
};

// The files of one run, kept by name as their sinks are committed.
class MemoryFiles {
 public:
  SinkOpener opener();
  // The bytes of a committed file, or nothing.
  const std::string* Find(const std::filesystem::path& path) const;

 private:
  std::map<std::filesystem::path, std::string> files_;
};

}  // namespace host

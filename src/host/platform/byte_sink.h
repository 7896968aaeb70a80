// Where a recorder's bytes go: on a PC a file that appears under its name only when it is
// complete (file_sink.h), elsewhere whatever the platform keeps files in.
//
// A write that fails is remembered, not thrown, so that one full disk does not stop the other
// outputs of a run; Commit reports it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Writes bytes from `offset` on, which is at most size(): over bytes already written (a
  // header's sizes) or at the end. A sink that is not seekable takes only the end.
  virtual void WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Whether bytes already written can be written over: not so on a pipe.
  virtual bool seekable() const { return true; }
  // The bytes written so far.
  virtual std::uint64_t size() const = 0;
  // Completes it; gives the reason when it could not be written. A sink dropped without a
  // commit leaves nothing behind.
  virtual std::optional<std::string> Commit() = 0;

  void Write(std::string_view bytes) { WriteAt(size(), bytes); }
};

// Opens the sink that a file name names.
using SinkOpener = std::function<std::unique_ptr<ByteSink>(const std::filesystem::path&)>;

}  // namespace host

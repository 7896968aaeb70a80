#include "host/platform/file_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/platform/standard_output.h"

namespace host {

void FileSink::Fail() {
  if (!error_) {
    error_ = std::strerror(errno);
  }
}

void FileSink::WriteAt(std::uint64_t offset, std::string_view bytes) {
  std::FILE* file = pending_.stream();
  if (file == nullptr || error_ || bytes.empty()) {
    return;
  }
  if (offset != position_ && ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    Fail();
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    Fail();
  }
  position_ = offset + bytes.size();
  size_ = std::max(size_, position_);
}

std::optional<std::string> FileSink::Commit() {
  return pending_.Finish(error_);
}

std::unique_ptr<ByteSink> OpenFileSink(const std::filesystem::path& path) {
  if (path == kStandardOutputName) {
    return OpenStandardOutputSink();
  }
  return std::make_unique<FileSink>(path);
}

}  // namespace host

#include "host/platform/file_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

FileSink::FileSink(std::filesystem::path final_path) : pending_(std::move(final_path)) {
  file_ = std::fopen(pending_.temp_path().c_str(), "wb");
  if (file_ == nullptr) {
    Fail();
  }
}

FileSink::~FileSink() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

void FileSink::Fail() {
  if (!error_) {
    error_ = std::strerror(errno);
  }
}

void FileSink::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (file_ == nullptr || error_ || bytes.empty()) {
    return;
  }
  if (offset != position_ && std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
    Fail();
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    Fail();
  }
  position_ = offset + bytes.size();
  size_ = std::max(size_, position_);
}

std::optional<std::string> FileSink::Commit() {
  if (file_ != nullptr) {
    if (std::fflush(file_) != 0) {
      Fail();
    }
    if (std::fclose(file_) != 0) {
      Fail();
    }
    file_ = nullptr;
  }
  return pending_.Finish(error_);
}

std::unique_ptr<ByteSink> OpenFileSink(const std::filesystem::path& path) {
  return std::make_unique<FileSink>(path);
}

}  // namespace host

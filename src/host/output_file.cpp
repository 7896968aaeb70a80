#include "host/output_file.h"

#include <cerrno>
#include <cstring>

namespace host {

OutputFile::OutputFile(std::filesystem::path final_path) : pending_(std::move(final_path)) {
  file_ = std::fopen(pending_.temp_path().c_str(), "wb");
  if (file_ == nullptr) {
    Fail();
  }
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

void OutputFile::Fail() {
  if (!error_) {
    error_ = std::strerror(errno);
  }
}

void OutputFile::Write(std::string_view bytes) {
  if (file_ == nullptr || error_ || bytes.empty()) {
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    Fail();
  }
  size_ += bytes.size();
}

void OutputFile::Patch(std::uint64_t offset, std::string_view bytes) {
  if (file_ == nullptr || error_) {
    return;
  }
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fseek(file_, 0, SEEK_END) != 0) {
    Fail();
  }
}

std::optional<std::string> OutputFile::Commit() {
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

}  // namespace host

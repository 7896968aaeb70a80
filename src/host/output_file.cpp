#include "host/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

OutputFile::OutputFile(std::filesystem::path final_path) : final_path_(std::move(final_path)) {
  temp_path_ = final_path_;
  temp_path_.replace_filename("." + final_path_.filename().string() + ".partial-" +
                              std::to_string(::getpid()));
  file_ = std::fopen(temp_path_.c_str(), "wb");
  if (file_ == nullptr) {
    error_ = std::strerror(errno);
  }
}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::Write(std::string_view bytes) {
  if (file_ == nullptr || error_ || bytes.empty()) {
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    error_ = std::strerror(errno);
  }
}

std::optional<std::string> OutputFile::Commit() {
  if (file_ != nullptr) {
    const bool flushed = std::fflush(file_) == 0;
    if (!flushed && !error_) {
      error_ = std::strerror(errno);
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed && !error_) {
      error_ = std::strerror(errno);
    }
  }
  if (!error_ && std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    error_ = std::strerror(errno);
  }
  if (error_) {
    std::remove(temp_path_.c_str());
    return error_;
  }
  temp_path_.clear();
  return std::nullopt;
}

void OutputFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_path_.empty()) {
    std::remove(temp_path_.c_str());
    temp_path_.clear();
  }
}

}  // namespace host

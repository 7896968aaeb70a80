#include "host/platform/pending_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

PendingFile::PendingFile(std::filesystem::path final_path) : final_path_(std::move(final_path)) {
  std::error_code error;
  const auto status = std::filesystem::status(final_path_, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A device or a pipe (/dev/null, /dev/stdout): written as it is. Renaming a file onto it
    // would replace the device itself.
    device_ = true;
    temp_path_ = final_path_;
    return;
  }
  temp_path_ = final_path_;
  temp_path_.replace_filename("." + final_path_.filename().string() + ".partial-" +
                              std::to_string(::getpid()));
}

PendingFile::~PendingFile() {
  Discard();
}

std::optional<std::string> PendingFile::Commit() {
  if (device_) {
    done_ = true;
    return std::nullopt;
  }
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    Discard();
    return reason;
  }
  done_ = true;
  return std::nullopt;
}

void PendingFile::Discard() {
  if (!done_ && !device_) {
    std::remove(temp_path_.c_str());
    done_ = true;
  }
}

std::optional<std::string> PendingFile::Finish(const std::optional<std::string>& write_error) {
  if (write_error) {
    Discard();
    return write_error;
  }
  return Commit();
}

}  // namespace host

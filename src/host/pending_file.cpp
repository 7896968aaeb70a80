#include "host/pending_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

PendingFile::PendingFile(std::filesystem::path final_path) : final_path_(std::move(final_path)) {
  temp_path_ = final_path_;
  temp_path_.replace_filename("." + final_path_.filename().string() + ".partial-" +
                              std::to_string(::getpid()));
}

PendingFile::~PendingFile() {
  Discard();
}

std::optional<std::string> PendingFile::Commit() {
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    Discard();
    return reason;
  }
  done_ = true;
  return std::nullopt;
}

void PendingFile::Discard() {
  if (!done_) {
    std::remove(temp_path_.c_str());
    done_ = true;
  }
}

}  // namespace host
